// The GL side through EGL's surfaceless platform: a frame buffer object of
// the view's size, read back into client memory every frame, as the
// program's frame ends in its client image.
#define GL_GLEXT_PROTOTYPES 1
#include "glcompare/llvmpipe.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "raster/fillers.h"
#include "scene/render.h"

namespace orlesk::glcompare {

namespace {

// The program's depths are about 1000 plus or minus the zoom; its depth
// buffer starts at 5000. Window depth = z / kDepthRange, smaller nearer.
constexpr double kDepthRange = 5000;
// Where the program's whole-pixel corners go, so that GL's samples at pixel
// centres pick the program's pixels: its rows are those whose whole-pixel
// line crosses the face (half a pixel down), and its spans end by its
// fixed-point steps, which a quarter pixel to the left matches best (measured
// on hand-made faces and on spheres: 0.05 % of the covered pixels differ,
// against 0.1 % with no shift and 0.2 % with half a pixel).
constexpr float kOffsetX = -0.25f, kOffsetY = 0.5f;

// llvmpipe, not a hardware driver that happens to be there.
void askForLlvmpipe() {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  setenv("GALLIUM_DRIVER", "llvmpipe", 0);
}

// Made only in a child process, which ends by _exit with the context still
// open: tearing llvmpipe down costs time, and its JIT frees with the wrong
// deallocator, which a sanitizer build would stop at.
class Screen {
 public:
  bool open(int width, int height, std::string* error) {
    width_ = width;
    height_ = height;
    askForLlvmpipe();
    const auto platformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (platformDisplay == nullptr) return fail(error, "EGL has no eglGetPlatformDisplayEXT");
    display_ = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor)) {
      display_ = EGL_NO_DISPLAY;
      return fail(error,
                  std::string("no EGL surfaceless display (is ") + kRunPackages + " installed?)");
    }
    if (!eglBindAPI(EGL_OPENGL_API)) return fail(error, "EGL cannot bind desktop OpenGL");
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context_ == EGL_NO_CONTEXT) return fail(error, "EGL cannot make an OpenGL context");
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
      return fail(error, "EGL cannot make the context current");
    renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer_.find("llvmpipe") == std::string::npos)
      return fail(error, "the GL renderer is " + renderer_ + ", not llvmpipe");

    GLuint buffers[2];
    glGenFramebuffers(1, &frameBuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      return fail(error, "the off-screen frame buffer is incomplete");

    // Pixel coordinates one to one, y down; no state beyond the depth test.
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, 0, -kDepthRange);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    for (GLenum off : {GL_CULL_FACE, GL_BLEND, GL_LIGHTING, GL_DITHER, GL_ALPHA_TEST})
      glDisable(off);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    pixels_.assign(std::size_t(width) * height, 0);
    return true;
  }

  const std::string& renderer() const { return renderer_; }
  // Bytes R, G, B, A, bottom row first.
  std::vector<uint32_t>& pixels() { return pixels_; }
  void readBack() {
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
  }
  // Whether pixel (x, y), y down, was drawn: drawn pixels have alpha 255.
  bool covered(int x, int y) const {
    return pixels_[std::size_t(height_ - 1 - y) * width_ + x] >> 24 != 0;
  }
  uint32_t pixel(int x, int y) const {
    const uint32_t p = pixels_[std::size_t(height_ - 1 - y) * width_ + x];
    return (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
  }

 private:
  static bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
  }

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  GLuint frameBuffer_ = 0;
  int width_ = 0, height_ = 0;
  std::string renderer_;
  std::vector<uint32_t> pixels_;
};

GLuint makeBuffer(GLenum target, std::size_t bytes, const void* data, GLenum usage) {
  GLuint b = 0;
  glGenBuffers(1, &b);
  glBindBuffer(target, b);
  glBufferData(target, GLsizeiptr(bytes), data, usage);
  return b;
}

// A 512 x 512 map of bytes B, G, R, A, sampled nearest and never filtered.
GLuint makeTexture(const uint32_t* map) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kMapSize, kMapSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, map);
  glBindTexture(GL_TEXTURE_2D, 0);
  return t;
}

// The corners of one frame as the program formed them, in the arrays the
// mode's draw call reads.
struct Frame {
  std::vector<float> positions;   // x, y, z per vertex, or per face corner for flat
  std::vector<uint32_t> colours;  // bytes B, G, R, A per position
  std::vector<float> coords;      // s, t per vertex
};

void corner(const Scene& s, std::size_t v, float* out) {
  const raster::ScreenPoint p = s.ScreenPoints[v];
  out[0] = float(raster::pointX(p)) + kOffsetX;
  out[1] = float(raster::pointY(p)) + kOffsetY;
  out[2] = float(s.ScreenDepths[v]);
}

// The program's flat colour: the light-map texel at the mean of the
// corners' rotated normals, row from x and column from y.
uint32_t flatColour(const Scene& s, const Face& f) {
  const Vector &a = s.RotatedNormals[f.a], &b = s.RotatedNormals[f.b], &c = s.RotatedNormals[f.c];
  const int row = meanMapIndex(a.x, b.x, c.x), column = meanMapIndex(a.y, b.y, c.y);
  return s.LightMap[std::size_t(row) * kMapSize + column] | 0xFF000000u;
}

void formFrame(const Scene& s, int mode, Frame& out) {
  const std::size_t vertices = s.vertexCount, faces = s.faceCount;
  // Only the arrays this mode draws from: no other mode's values uploaded.
  out.positions.clear();
  out.colours.clear();
  out.coords.clear();
  if (mode == 1) {
    out.positions.resize(9 * faces);
    out.colours.resize(3 * faces);
    for (std::size_t f = 0; f < faces; ++f) {
      const Face& face = s.Faces[f];
      const uint32_t colour = flatColour(s, face);
      const uint16_t k[3] = {face.a, face.b, face.c};
      for (int i = 0; i < 3; ++i) {
        corner(s, k[i], &out.positions[9 * f + 3 * i]);
        out.colours[3 * f + i] = colour;
      }
    }
    return;
  }
  out.positions.resize(3 * vertices);
  for (std::size_t v = 0; v < vertices; ++v) corner(s, v, &out.positions[3 * v]);
  if (mode == 2) {
    out.colours.resize(vertices);
    for (std::size_t v = 0; v < vertices; ++v) out.colours[v] = s.VertexLights[v] | 0xFF000000u;
  } else if (mode == 3 || mode == 5) {
    // Texel centres, so that nearest sampling picks the program's texel.
    out.coords.resize(2 * vertices);
    for (std::size_t v = 0; v < vertices; ++v) {
      const float u = mode == 3 ? s.NormalColumns[v] : s.TexCoords[v].u;
      const float w = mode == 3 ? s.NormalRows[v] : s.TexCoords[v].v;
      out.coords[2 * v] = (u + 0.5f) / kMapSize;
      out.coords[2 * v + 1] = (w + 0.5f) / kMapSize;
    }
  }
}

// The buffers and state of one mode; upload() and draw() make the timed part.
class ModeDraw {
 public:
  ModeDraw(const Scene& s, int mode, const Frame& first) : mode_(mode) {
    const std::size_t faces = s.faceCount;
    count_ = GLsizei(mode == 13 ? 2 * faces : 3 * faces);
    positions_ = makeBuffer(GL_ARRAY_BUFFER, first.positions.size() * 4, nullptr, GL_STREAM_DRAW);
    if (!first.colours.empty())
      colours_ = makeBuffer(GL_ARRAY_BUFFER, first.colours.size() * 4, nullptr, GL_STREAM_DRAW);
    if (!first.coords.empty())
      coords_ = makeBuffer(GL_ARRAY_BUFFER, first.coords.size() * 4, nullptr, GL_STREAM_DRAW);
    if (mode != 1) {
      // Triangles a, b, c; the line takes each face's first edge, a to b.
      std::vector<uint16_t> indices;
      indices.reserve(std::size_t(count_));
      for (std::size_t f = 0; f < faces; ++f) {
        const Face& face = s.Faces[f];
        indices.push_back(face.a);
        indices.push_back(face.b);
        if (mode != 13) indices.push_back(face.c);
      }
      indices_ =
          makeBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 2, indices.data(), GL_STATIC_DRAW);
    }
    if (mode == 3 || mode == 5)
      texture_ = makeTexture(mode == 3 ? s.EnvMap.data() : s.Texture.data());

    glShadeModel(mode == 1 ? GL_FLAT : GL_SMOOTH);
    glColor4ub(255, 255, 255, 255);
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, positions_);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    if (colours_) {
      glEnableClientState(GL_COLOR_ARRAY);
      glBindBuffer(GL_ARRAY_BUFFER, colours_);
      glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, 0, nullptr);
    }
    if (coords_) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glBindBuffer(GL_ARRAY_BUFFER, coords_);
      glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, texture_);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
    if (indices_) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
  }

  ~ModeDraw() {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (GLuint b : {positions_, colours_, coords_, indices_})
      if (b) glDeleteBuffers(1, &b);
    if (texture_) glDeleteTextures(1, &texture_);
  }

  // This frame's corners and values, where the program has them from its
  // transform.
  void upload(const Frame& f) const {
    const auto put = [](GLuint buffer, const auto& values) {
      if (!buffer) return;
      glBindBuffer(GL_ARRAY_BUFFER, buffer);
      glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(values.size() * 4), values.data());
    };
    put(positions_, f.positions);
    put(colours_, f.colours);
    put(coords_, f.coords);
  }

  void draw() const {
    if (mode_ == 1)
      glDrawArrays(GL_TRIANGLES, 0, count_);
    else
      glDrawElements(mode_ == 13 ? GL_LINES : GL_TRIANGLES, count_, GL_UNSIGNED_SHORT, nullptr);
  }

 private:
  int mode_;
  GLsizei count_ = 0;
  GLuint positions_ = 0, colours_ = 0, coords_ = 0, indices_ = 0, texture_ = 0;
};

// Of the pixels either picture covers, the share only one covers.
double coverageDiff(const Scene& s, const Screen& screen) {
  std::size_t either = 0, one = 0;
  for (int y = 0; y < s.viewHeight; ++y)
    for (int x = 0; x < s.screenWidth; ++x) {
      const bool mine = s.FrameBuffer[std::size_t(y) * s.screenWidth + x] != 0;
      const bool theirs = screen.covered(x, y);
      either += mine || theirs;
      one += mine != theirs;
    }
  return either ? double(one) / double(either) : 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The child's whole run; its report goes to `out` as lines of text.
std::string runChild(Scene& s, const Request& r) {
  std::ostringstream out;
  // llvmpipe frees and takes several megabytes every frame: with glibc's
  // default thresholds each frame would fault them in again.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  setenv("LP_NUM_THREADS", std::to_string(r.threads).c_str(), 1);
  // The parent's helper threads did not come along.
  setRenderThreads(s, nullptr);
  Screen screen;
  std::string error;
  if (!screen.open(s.screenWidth, s.viewHeight, &error)) return "error " + error + "\n";
  out << "renderer " << screen.renderer() << "\n";
  Frame frame;
  std::vector<double> ms(std::size_t(r.frames));
  for (int mode : r.modes) {
    s.RenderMode = uint8_t(mode);
    s.rotationAngle = {0, 0, 0};
    std::unique_ptr<ModeDraw> draw;
    for (long i = 0; i < r.warmup + r.frames; ++i) {
      // The program's corners of this frame, as the bench's frame turns.
      renderFrame(s);
      s.rotationAngle[s.rotationAxis] = (s.rotationAngle[s.rotationAxis] + s.autoRotateStep) % 256;
      formFrame(s, mode, frame);
      if (!draw) draw = std::make_unique<ModeDraw>(s, mode, frame);
      const auto t0 = std::chrono::steady_clock::now();
      draw->upload(frame);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      draw->draw();
      glFinish();
      screen.readBack();
      const auto t1 = std::chrono::steady_clock::now();
      if (i >= r.warmup)
        ms[std::size_t(i - r.warmup)] = std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
    char line[64];
    std::snprintf(line, sizeof line, "ms %.6f\n", median(ms));
    out << line;
    if (mode == 1) out << "diff " << coverageDiff(s, screen) << "\n";
  }
  return out.str();
}

bool writeAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// Runs `work` in a child process and gives back what it returned; false,
// with *error, when the child could not start or did not end well.
template <class Work>
bool inChild(Work&& work, std::string& text, std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  int fds[2];
  if (::pipe(fds) != 0) return fail("cannot make a pipe: " + std::string(strerror(errno)));
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return fail("cannot start the GL side: " + std::string(strerror(errno)));
  }
  if (child == 0) {
    ::close(fds[0]);
    std::string report;
    try {
      report = work();
    } catch (const std::exception& e) {
      report = std::string("error ") + e.what() + "\n";
    }
    ::_exit(writeAll(fds[1], report) ? 0 : 1);
  }
  ::close(fds[1]);
  text.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, std::size_t(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status))
    return fail("the GL side ended by signal " + std::to_string(WTERMSIG(status)));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return fail("the GL side ended with exit code " + std::to_string(WEXITSTATUS(status)));
  return true;
}

Result failure(const std::string& error) {
  Result r;
  r.error = error;
  return r;
}

}  // namespace

bool built() { return true; }

Result timeInChild(const Scene& scene, const Request& request) {
  std::string text, error;
  // Only the child's copy of the scene changes.
  if (!inChild([&] { return runChild(const_cast<Scene&>(scene), request); }, text, &error))
    return failure(error);
  Result result;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space), value = line.substr(space + 1);
    if (key == "error") return failure(value);
    if (key == "renderer") result.renderer = value;
    if (key == "ms") result.medianMs.push_back(std::strtod(value.c_str(), nullptr));
    if (key == "diff") result.flatCoverageDiff = std::strtod(value.c_str(), nullptr);
  }
  if (result.medianMs.size() != request.modes.size())
    return failure("the GL side ended without its figures");
  result.ok = true;
  return result;
}

bool drawFlat(int width, int height, const std::vector<Triangle>& triangles,
              std::vector<uint32_t>& picture, std::string* error) {
  std::string text;
  const bool ran = inChild(
      [&]() -> std::string {
        Screen screen;
        std::string why;
        if (!screen.open(width, height, &why)) return why.insert(0, 1, 'E');
        std::vector<float> positions;
        std::vector<uint32_t> colours;
        for (const Triangle& t : triangles)
          for (int i = 0; i < 3; ++i) {
            positions.insert(positions.end(),
                             {float(t.x[i]) + kOffsetX, float(t.y[i]) + kOffsetY, float(t.z[i])});
            colours.push_back(t.colour | 0xFF000000u);
          }
        glShadeModel(GL_FLAT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, positions.data());
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, 0, colours.data());
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(positions.size() / 3));
        glFinish();
        screen.readBack();
        std::vector<uint32_t> out(std::size_t(width) * height, 0);
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x)
            if (screen.covered(x, y)) out[std::size_t(y) * width + x] = screen.pixel(x, y);
        std::string bytes(1, 'P');
        bytes.append(reinterpret_cast<const char*>(out.data()), out.size() * 4);
        return bytes;
      },
      text, error);
  if (!ran) return false;
  if (text.empty() || text[0] != 'P' || text.size() != 1 + std::size_t(width) * height * 4) {
    if (error) *error = text.size() > 1 && text[0] == 'E' ? text.substr(1) : "no picture came back";
    return false;
  }
  picture.resize(std::size_t(width) * height);
  std::memcpy(picture.data(), text.data() + 1, picture.size() * 4);
  return true;
}

}  // namespace orlesk::glcompare
