/*
 * Checks the status line from its wording up to its pixels in the running program. statusText is
 * tested as a function of scene, names and timing, and FrameClock with invented frame times. The
 * fixture then draws a StatusLine into a client image, where state kept between draws decides when
 * the text may change and how long a confirmation stays. Times are passed in as numbers, so no
 * test waits, and an absent time stands for the headless case. The last test runs the app and
 * compares its picture below the label strip.
 */
#include <gtest/gtest.h>

#include "shell/status.h"
#include "shell_test_app.h"

namespace orlesk::shell {
namespace {

TEST(ShellStatusText, NamesEverySourceAndKindAndCountsTheMesh) {
  auto scene = makeScene(640, 480);
  Scene& s = *scene;
  const StatusNames names{"cube.3ds", ""};
  s.vertexCount = 8;
  s.faceCount = 12;
  // The bytes C2 B7 are the UTF-8 form of the middle dot that separates the fields.
  EXPECT_EQ(statusText(s, names, std::nullopt),
            "cube.3ds  \xC2\xB7  8 vertices, 12 faces  \xC2\xB7  x-y planar mapping  \xC2\xB7  "
            "noise bumps  \xC2\xB7  stripes texture");
  // The order follows the MeshSource values 0 to 5. Only source 0 shows the name of the model
  // file; the others have fixed words.
  const char* sources[] = {"cube.3ds", "built-in object",  "tetrahedron", "revolved",
                           "tube",     "tube and revolved"};
  for (int i = 0; i < 6; ++i) {
    s.MeshSource = MeshSource(i);
    EXPECT_EQ(statusText(s, names, std::nullopt).rfind(sources[i], 0), 0u) << i;
  }
  // With no file name given, the file source falls back to a general phrase.
  s.MeshSource = MeshSource::File;
  EXPECT_EQ(statusText(s, {}, std::nullopt).rfind("model file  ", 0), 0u);

  const char* mappings[] = {"x-y planar mapping", "y-z planar mapping", "z-y planar mapping",
                            "spherical mapping"};
  for (int i = 0; i < 4; ++i) {
    s.texCoordKind = uint8_t(i);
    EXPECT_NE(statusText(s, names, std::nullopt).find(mappings[i]), std::string::npos) << i;
  }
  const char* bumps[] = {"noise bumps", "bumps from the texture"};
  for (int i = 0; i < 2; ++i) {
    s.bumpKind = uint8_t(i);
    EXPECT_NE(statusText(s, names, std::nullopt).find(bumps[i]), std::string::npos) << i;
  }
  const char* textures[] = {"stripes texture", "xor texture", "white texture"};
  for (int i = 0; i < 3; ++i) {
    s.textureKind = uint8_t(i);
    EXPECT_NE(statusText(s, names, std::nullopt).find(textures[i]), std::string::npos) << i;
  }
  // textureKind is still 2 from the loop above, so a texture file's name has to win over "white".
  EXPECT_NE(statusText(s, {"cube.3ds", "stone.raw"}, std::nullopt).find("stone.raw texture"),
            std::string::npos);

  // Only a count of exactly one takes the singular; zero is plural. The spaces on both sides in
  // the expected text pin the whole field, so 11 could not pass for 1.
  s.vertexCount = 1;
  s.faceCount = 1;
  EXPECT_NE(statusText(s, names, std::nullopt).find("  1 vertex, 1 face  "), std::string::npos);
  s.vertexCount = 65535;
  s.faceCount = 0;
  EXPECT_NE(statusText(s, names, std::nullopt).find("  65535 vertices, 0 faces  "),
            std::string::npos);
}

TEST(ShellStatusText, TimingTrailAndStoppedRotation) {
  auto scene = makeScene(640, 480);
  Scene& s = *scene;
  const StatusNames names{"cube.3ds", ""};
  const std::string plain = statusText(s, names, std::nullopt);
  EXPECT_EQ(plain.find("ms"), std::string::npos);
  EXPECT_EQ(plain.find("trail"), std::string::npos);
  EXPECT_EQ(plain.find("stopped"), std::string::npos);
  EXPECT_EQ(statusText(s, names, StatusTiming{0.94, 60.2}),
            "0.9 ms \xC2\xB7 60 fps  \xC2\xB7  " + plain);
  // 1.25 is exact in binary, so it is a true tie and goes to the even digit, 1.2. Without a frame
  // rate the text says idle.
  EXPECT_EQ(statusText(s, names, StatusTiming{1.25, std::nullopt}),
            "1.2 ms \xC2\xB7 idle  \xC2\xB7  " + plain);
  // Trail and stopped are appended in this order and appear only when set, so the rest of the text
  // must equal the plain one.
  s.trailMode = 0xFF;
  s.autoRotateStep = 0;
  EXPECT_EQ(statusText(s, names, std::nullopt), plain + "  \xC2\xB7  trail  \xC2\xB7  stopped");
  // The last argument asks for the compact form: single spaces around the dots, "x-y map" for the
  // mapping and no word "texture".
  EXPECT_EQ(
      statusText(s, names, StatusTiming{16.0, 30.0}, true),
      "16.0 ms \xC2\xB7 30 fps \xC2\xB7 cube.3ds \xC2\xB7 4 vertices, 4 faces \xC2\xB7 x-y map "
      "\xC2\xB7 noise bumps "
      "\xC2\xB7 stripes \xC2\xB7 trail \xC2\xB7 stopped");
}

TEST(ShellFrameClock, MeanOverTheLastHalfSecond) {
  FrameClock clock;
  EXPECT_EQ(clock.smoothedMs(), std::nullopt);
  // One frame end gives no interval yet, so there is still no mean.
  clock.frameEnded(10.0);
  EXPECT_EQ(clock.smoothedMs(), std::nullopt);
  for (int i = 1; i <= 100; ++i) clock.frameEnded(10.0 + 0.010 * i);  // 10 ms frames for 1 s
  EXPECT_NEAR(*clock.smoothedMs(), 10.0, 1e-6);
  // Those 19 frame ends bound 18 intervals, hence the divisor: 495 ms / 18 = 27.5 ms. Dividing by
  // the number of ends would give about 26 ms.
  for (int i = 1; i <= 9; ++i) clock.frameEnded(11.0 + 0.045 * i);  // then 45 ms ones
  // The half second back from 11.405 holds the nine slow frames and the ten
  // fast ones that end from 10.91 on.
  EXPECT_NEAR(*clock.smoothedMs(), (11.405 - 10.91) * 1000 / 18, 1e-6);
  clock.frameEnded(13.405);  // one frame of 2 s: the last interval stands alone
  EXPECT_NEAR(*clock.smoothedMs(), 2000.0, 1e-6);
  // At 2 ms a frame, half a second holds about 250 frames. Even spacing keeps the mean at 2 ms
  // however many of them are stored.
  for (int i = 1; i <= 2000; ++i) clock.frameEnded(14.0 + 0.002 * i);  // more than it stores
  EXPECT_NEAR(*clock.smoothedMs(), 2.0, 1e-6);
}

TEST(ShellFrameClock, RenderTimeIsTheMeanOfTheLastHalfSecondsFrames) {
  FrameClock clock;
  EXPECT_EQ(clock.renderMs(), std::nullopt);
  // The second argument is the drawing time in seconds. Unlike the interval mean, it needs no
  // earlier frame.
  clock.frameEnded(1.0, 0.004);
  EXPECT_NEAR(*clock.renderMs(), 4.0, 1e-9);  // one frame stands alone
  // Paced frames: 60 a second, each drawn in 1 ms; the 4 ms one has left the
  // half second.
  for (int i = 1; i <= 60; ++i) clock.frameEnded(1.0 + i / 60.0, 0.001);
  EXPECT_NEAR(*clock.renderMs(), 1.0, 1e-9);
  // The interval mean runs from frame end to frame end, so it gives the pace of 60 a second
  // although drawing takes 1 ms.
  EXPECT_NEAR(1000.0 / *clock.smoothedMs(), 60.0, 1e-6);
}

// Holds one StatusLine over all draws of a test, since its rate limit and confirmations depend on
// earlier draws. Tests may replace the scene or resize the image in between, as draw reads both
// anew.
class ShellStatusLine : public testing::Test {
 protected:
  void SetUp() override {
    const Result opened = label.open();
    ASSERT_TRUE(opened) << opened.error;
    scene = makeScene(1280, 1024);
    resizeClient(image, 1280, 954);
  }
  // 200 is the column on the left that the text must stay clear of by kGap.
  void draw(std::optional<double> now) { status.draw(image, label, *scene, names, now, 200); }
  uint32_t at(int x, int y) const { return image.pixels[std::size_t(y) * image.width + x]; }
  // Leftmost column of rows 10 to 25 that is not the strip background.
  int textLeft() const {
    for (int x = 0; x < image.width; ++x)
      for (int y = 10; y < 10 + label.lineHeight(); ++y)
        if (at(x, y) != image.stripBackground) return x;
    // With no text the result is the width, one past the last column.
    return image.width;
  }

  LabelRenderer label;
  std::unique_ptr<Scene> scene;
  ClientImage image;
  StatusLine status;
  StatusNames names{"cube.3ds", ""};
};

TEST_F(ShellStatusLine, RightAlignedInTheTextRowsOnly) {
  const ClientImage before = image;
  draw(std::nullopt);
  ASSERT_FALSE(status.text().empty());
  const int right = 1280 - StatusLine::kMargin;
  EXPECT_EQ(at(right - 1, 10), 0xFFFFFFu);  // the white box reaches the margin
  EXPECT_EQ(at(right, 10), kClassBackground);
  EXPECT_GT(textLeft(), 200 + StatusLine::kGap - 1);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const int y = int(i) / image.width, x = int(i) % image.width;
    // Skips the text's own box; every other pixel must be untouched.
    if (y >= 10 && y < 10 + label.lineHeight() && x >= textLeft() && x < right) continue;
    ASSERT_EQ(image.pixels[i], before.pixels[i]) << x << "," << y;
  }
}

TEST_F(ShellStatusLine, AShorterTextLeavesTheStripBackground) {
  paintLabelStripBlack(image);
  scene->trailMode = 0xFF;
  draw(std::nullopt);
  const int longLeft = textLeft();
  scene->trailMode = 0;
  draw(std::nullopt);
  // Remains of the longer text would be the first columns found, and textLeft would return
  // longLeft again.
  EXPECT_GT(textLeft(), longLeft);
  for (int y = 10; y < 10 + label.lineHeight(); ++y)
    for (int x = 0; x < textLeft(); ++x) ASSERT_EQ(at(x, y), 0u) << x << "," << y;
}

TEST_F(ShellStatusLine, KeepsLeftOfAPanelThatReachesIntoTheStrip) {
  scene = makeScene(800, 480);  // the panel's top is row 10
  resizeClient(image, 800, 410);
  scene->MeshSource = MeshSource::Revolved;
  // A colour that is neither strip nor text makes any write visible.
  std::fill(image.pixels.begin(), image.pixels.end(), 0x00123456u);
  const ClientImage before = image;
  status.draw(image, label, *scene, names, std::nullopt, 150);
  for (int y = 0; y < image.height; ++y)
    for (int x = 400; x < 800; ++x)
      ASSERT_EQ(at(x, y), before.pixels[y * 800 + x]) << x << "," << y;
  // The column just left of the panel did change, so the text was drawn and moved over, not
  // dropped.
  EXPECT_NE(at(399, 12), 0x00123456u);
}

TEST_F(ShellStatusLine, CompactWhereTheFullTextDoesNotFit) {
  draw(std::nullopt);
  EXPECT_EQ(status.text(), statusText(*scene, names, std::nullopt));
  scene = makeScene(640, 480);
  // At 640 wide, the 200 columns on the left leave at most 440 for gap, text and margin, too few
  // for the full form.
  resizeClient(image, 640, 410);
  draw(std::nullopt);
  EXPECT_EQ(status.text(), statusText(*scene, names, std::nullopt, true));
}

TEST_F(ShellStatusLine, TimingRefreshesAtMostFourTimesASecond) {
  // The wanted text changes every frame; what is shown changes at most every
  // quarter second.
  std::vector<double> changes;
  std::string last;
  for (int i = 0; i < 200; ++i) {
    const double t = 100.0 + 0.010 * i;
    // A refresh each 0.25 s falls 25 frames after the last. As 25 is odd, the trail setting has
    // flipped by then and the refresh shows as a change. Two seconds have room for eight; seven
    // are required.
    scene->trailMode = uint8_t(i % 2 ? 0xFF : 0);
    draw(t);
    if (status.text() != last) changes.push_back(t);
    last = status.text();
  }
  ASSERT_GE(changes.size(), 7u);
  for (std::size_t i = 1; i < changes.size(); ++i)
    EXPECT_GE(changes[i] - changes[i - 1], StatusLine::kRefreshSeconds - 1e-9) << i;
  EXPECT_EQ(last.rfind("0.0 ms \xC2\xB7 100 fps  ", 0), 0u) << last;
}

TEST_F(ShellStatusLine, SaysWhenAFrameWouldChangeIt) {
  draw(10.0);
  EXPECT_EQ(status.changeDue(), std::nullopt);  // just refreshed: nothing due
  draw(10.1);                                   // held back by the rate limit
  ASSERT_TRUE(status.changeDue());
  // changeDue gives a point in time, not a delay: last refresh at 10.0 plus the refresh period.
  EXPECT_NEAR(*status.changeDue(), 10.0 + StatusLine::kRefreshSeconds, 1e-9);
  status.confirm("saved orlesk.png", 10.2);
  draw(10.2);
  ASSERT_TRUE(status.changeDue());
  EXPECT_NEAR(*status.changeDue(), 10.2 + StatusLine::kConfirmSeconds, 1e-9);
  draw(12.3);  // the confirmation has run out and the status is back
  EXPECT_EQ(status.changeDue(), std::nullopt);
}

TEST_F(ShellStatusLine, ConfirmationShowsForTwoSeconds) {
  draw(50.0);
  status.confirm("exported object.asc and object.3ds", 50.0);
  // Only 10 ms after a refresh, yet the confirmation shows: it does not wait for the rate limit.
  draw(50.01);
  EXPECT_EQ(status.text(), "exported object.asc and object.3ds");
  draw(51.99);
  EXPECT_EQ(status.text(), "exported object.asc and object.3ds");
  // The end is exclusive: 50 + 2 = 52.0 already shows the status again.
  draw(52.0);
  EXPECT_EQ(status.text().find("exported"), std::string::npos);

  // Headless: no clock, so it lasts a fixed number of frames.
  status.confirm("exported object.asc and object.3ds", std::nullopt);
  for (int i = 0; i < StatusLine::kConfirmFrames; ++i) {
    draw(std::nullopt);
    ASSERT_EQ(status.text(), "exported object.asc and object.3ds") << i;
  }
  draw(std::nullopt);
  EXPECT_EQ(status.text().rfind("cube.3ds", 0), 0u);
}

// In the program: the view and the panel keep every pixel, and headless
// pictures carry no timing.
TEST(ShellStatusInApp, ViewAndPanelUnchangedAndNoTimingHeadless) {
  // Source 0 has no panel to copy and source 3 has one, so both layouts are covered.
  for (int source : {0, 3}) {
    SampleApp sample;
    ASSERT_TRUE(sample.start("cube.3ds", 5));
    sample.app.scene().MeshSource = MeshSource(source);
    sample.app.frame();
    const std::string text = sample.app.status().text();
    EXPECT_EQ(text.find("ms"), std::string::npos) << text;
    EXPECT_EQ(text.find("fps"), std::string::npos) << text;
    // The expected picture is built from the view and panel alone, at the same size so that pixel
    // indices agree.
    ClientImage plain;
    resizeClient(plain, sample.app.client().width, sample.app.client().height);
    copyView(plain, sample.app.scene());
    if (source >= 3) copyPanel(plain, sample.app.scene());
    const ClientImage& shown = sample.app.client();
    // Starts at the first pixel below the label strip, the one area where the status may draw.
    for (std::size_t i = std::size_t(kLabelStripHeight) * shown.width; i < shown.pixels.size(); ++i)
      ASSERT_EQ(shown.pixels[i], plain.pixels[i]) << "source " << source << " pixel " << i;
  }
}

}  // namespace
}  // namespace orlesk::shell
