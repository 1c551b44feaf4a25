/*
 * Exercises the particle system from plist text to drawn vertices. The parser tests hand text
 * straight to ParticleSystem::parse and look at the ParticleDesc or the error it leaves. The later
 * tests write files into a TempDir, or fill a ParticleDesc in code, make a system with create, and
 * step it with update or with the Director's drawFrame. kBurst is the sample description shared by
 * the parse test and the file tests, so a number changed there also changes the particle counts
 * expected further down. LogCapture and RecordingCanvas collect what the system logs and draws.
 * File lookup, the textures, the random seed and the Director are reached through global calls,
 * not owned by a test.
 */
#include "vq/particles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "render_fixtures.h"
#include "vq/director.h"
#include "vq/random.h"
#include "vq/scene.h"
#include "vq/texture.h"

namespace vq::test {
namespace {

class ParticlesTest : public RenderTest {};

// As the designers' tools write it: header, doctype, comments, integers and reals mixed, keys
// this engine does not use, a nested dict and an array.
const char* const kBurst = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <!-- juice -->
    <key>maxParticles</key><integer>40</integer>
    <key>duration</key><real>0.25</real>
    <key>particleLifespan</key><real>0.8</real>
    <key>particleLifespanVariance</key><real>0.2</real>
    <key>speed</key><integer>150</integer>
    <key>speedVariance</key><real>30.5</real>
    <key>angle</key><real>90</real>
    <key>angleVariance</key><real>180</real>
    <key>gravityx</key><real>0</real>
    <key>gravityy</key><real>-400</real>
    <key>sourcePositionVariancex</key><real>5</real>
    <key>sourcePositionVariancey</key><real>6</real>
    <key>startParticleSize</key><real>24</real>
    <key>startParticleSizeVariance</key><real>4</real>
    <key>finishParticleSize</key><real>8</real>
    <key>finishParticleSizeVariance</key><real>0</real>
    <key>startColorRed</key><real>1</real>
    <key>startColorGreen</key><real>0.5</real>
    <key>startColorBlue</key><real>0.25</real>
    <key>startColorAlpha</key><real>1</real>
    <key>startColorVarianceAlpha</key><real>0.1</real>
    <key>finishColorRed</key><real>1</real>
    <key>finishColorGreen</key><real>1</real>
    <key>finishColorBlue</key><real>1</real>
    <key>finishColorAlpha</key><real>0</real>
    <key>rotationStart</key><real>10</real>
    <key>rotationStartVariance</key><real>5</real>
    <key>rotationEnd</key><real>270</real>
    <key>rotationEndVariance</key><real>0</real>
    <key>radialAcceleration</key><real>-20</real>
    <key>tangentialAccelVariance</key><real>3</real>
    <key>emitterType</key><integer>0</integer>
    <key>blendFuncSource</key><integer>770</integer>
    <key>textureFileName</key><string>juice &amp; pulp.png</string>
    <key>yCoordFlipped</key><true/>
    <key>extra</key><dict><key>a</key><real>1</real></dict>
    <key>list</key><array><real>1</real><string>x</string></array>
</dict>
</plist>
)";

// Success alone already shows that the doctype, the comment and the unused boolean, dict and array
// are passed over. An unused key still needs a value of a known kind: the rejection table below
// has <banana/> refused under key x.
TEST_F(ParticlesTest, ParsesTheDesignersFormat) {
    ParticleDesc d;
    std::string error;
    ASSERT_TRUE(ParticleSystem::parse(kBurst, d, error)) << error;
    EXPECT_EQ(d.maxParticles, 40);
    EXPECT_FLOAT_EQ(d.duration, 0.25f);
    EXPECT_FLOAT_EQ(d.life, 0.8f);
    EXPECT_FLOAT_EQ(d.lifeVar, 0.2f);
    EXPECT_FLOAT_EQ(d.speed, 150);
    EXPECT_FLOAT_EQ(d.speedVar, 30.5f);
    EXPECT_FLOAT_EQ(d.angle, 90);
    EXPECT_FLOAT_EQ(d.angleVar, 180);
    EXPECT_EQ(d.gravity, Vec2(0, -400));
    EXPECT_EQ(d.positionVar, Vec2(5, 6));
    EXPECT_FLOAT_EQ(d.startSize, 24);
    EXPECT_FLOAT_EQ(d.startSizeVar, 4);
    EXPECT_FLOAT_EQ(d.endSize, 8);
    EXPECT_FLOAT_EQ(d.startColor.g, 0.5f);
    EXPECT_FLOAT_EQ(d.startColor.b, 0.25f);
    EXPECT_FLOAT_EQ(d.startColorVar.a, 0.1f);
    EXPECT_FLOAT_EQ(d.startColorVar.r, 0);  // absent keys keep their defaults
    EXPECT_FLOAT_EQ(d.endColor.a, 0);
    EXPECT_FLOAT_EQ(d.startSpin, 10);
    EXPECT_FLOAT_EQ(d.startSpinVar, 5);
    EXPECT_FLOAT_EQ(d.endSpin, 270);
    EXPECT_FLOAT_EQ(d.radialAccel, -20);
    EXPECT_FLOAT_EQ(d.tangentialAccelVar, 3);
    // kBurst gives no emissionRate, so the parser derives it: 40 / 0.8 = 50.
    EXPECT_FLOAT_EQ(d.emissionRate, 50);  // maxParticles / particleLifespan
    // The entity in the file is decoded, so the name matches the picture that later tests write to
    // disk.
    EXPECT_EQ(d.textureFile, "juice & pulp.png");
}

// Runs the parser over the real resource in the source tree. Only relations are checked, not exact
// values, so the burst can be retuned without changing this test as long as it stays finite and
// its rate is maxParticles / life.
TEST_F(ParticlesTest, ReadsTheGamesJuiceBurst) {
    const std::string path = VQ_TEST_SOURCE_DIR "/res-src/particles/FruitSplash.plist";
    std::string text;
    ASSERT_TRUE(FileUtils::instance().readText(path, text)) << path;
    ParticleDesc d;
    std::string error;
    ASSERT_TRUE(ParticleSystem::parse(text, d, error)) << error;
    EXPECT_GT(d.maxParticles, 0);
    EXPECT_GT(d.duration, 0);  // a burst, not a fountain
    EXPECT_FLOAT_EQ(d.emissionRate, d.maxParticles / d.life);
}

// Each case pairs a whole text with a fragment its error must contain. Where speed is given as
// text, maxParticles is supplied too, so its absence cannot be the reason for the refusal. The NUL
// case is joined from a std::string of length one, because a NUL inside a plain literal would end
// the text there.
TEST_F(ParticlesTest, RejectsWhatIsNotAUsableDescription) {
    const std::string head = "<plist><dict>";
    const std::string tail = "</dict></plist>";
    struct Case {
        std::string text, error;
    } cases[] = {
        {"", "unexpected end of file"},
        {"just text", "no top-level <dict>"},
        {"<plist><array></array></plist>", "no top-level <dict>"},
        {head + "<key>maxParticles</key><integer>10</integer>", "unexpected end of file"},
        {head + "<key>maxParticles</key><integer>ten</integer>" + tail, "key 'maxParticles': bad number 'ten'"},
        {head + "<key>speed</key><real>nan</real>" + tail, "bad number 'nan'"},
        {head + "<key>speed</key><string>fast</string><key>maxParticles</key><integer>5</integer>" + tail,
         "key 'speed': not a number"},
        {head + "<key>speed</key><real>1</real>" + tail, "no maxParticles"},
        {head + "<key>maxParticles</key><integer>0</integer>" + tail, "key 'maxParticles': 0 is out of range (1..10000)"},
        {head + "<key>maxParticles</key><integer>5</integer><key>emitterType</key><integer>1</integer>" + tail,
         "emitterType 1 is not supported"},
        {head + "<key>maxParticles</key><integer>5</integer><key>particleLifespan</key><real>0</real>" + tail,
         "particleLifespan must be positive"},
        {head + "<key>maxParticles</key></dict>", "without a value"},
        {head + "<real>1</real>" + tail, "expected <key>, found <real>"},
        {head + "<key>x</key><real>1</integer>" + tail, "expected </real>"},
        {head + "<key>x</key><banana/>" + tail, "unknown value <banana>"},
        // Numbers only as a plist writes them: decimal, integers whole, nothing hidden after a NUL.
        {head + "<key>maxParticles</key><integer>0x10</integer>" + tail, "bad number '0x10'"},
        {head + "<key>maxParticles</key><integer>0.5</integer>" + tail, "bad number '0.5'"},
        {head + "<key>speed</key><real>0x1p4</real>" + tail, "bad number '0x1p4'"},
        {head + "<key>speed</key><real>inf</real>" + tail, "bad number 'inf'"},
        {head + "<key>speed</key><real>1e</real>" + tail, "bad number '1e'"},
        {head + "<key>speed</key><string>0x10</string><key>maxParticles</key><integer>5</integer>" + tail,
         "key 'speed': not a number"},
        {head + "<key>maxParticles</key><integer>5</integer junk>" + tail, "malformed </integer>"},
        {head + "<key>maxParticles</key><integer>5</integer/>" + tail, "malformed </integer>"},
        {head + "<key>maxParticles</key><integer>5" + std::string(1, '\0') + "000</integer>" + tail,
         "line 1: NUL byte in the file"},
    };
    // The description and the error are new in each pass, so a message left by one case cannot
    // satisfy the next. The trace prints the text of the case that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParticleDesc d;
        std::string error;
        EXPECT_FALSE(ParticleSystem::parse(c.text, d, error));
        // A substring match leaves the table free of the line number and other details that
        // surround the fragment.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // A numeric string is taken as the number.
    ParticleDesc d;
    std::string error;
    // Blanks around the digits are accepted in a string, while hexadecimal in a string is refused
    // by the table above.
    ASSERT_TRUE(ParticleSystem::parse(head + "<key>maxParticles</key><string> 7 </string>" + tail, d, error))
        << error;
    EXPECT_EQ(d.maxParticles, 7);
}

// Every number that sizes memory, work or the drawn quads is bounded before it is narrowed, also
// when a file gives it as text; values the float or int types cannot hold are refused, not cast.
TEST_F(ParticlesTest, RefusesNumbersBeyondTheirRangeNamingTheKey) {
    // Builds a description with one key under test. A valid maxParticles goes in first, so that
    // the only thing to refuse is the tested value; it is left out when it is itself the tested
    // key, which would otherwise appear twice.
    auto file = [](const std::string& key, const std::string& value) {
        std::string text = "<plist><dict>";
        if (key != "maxParticles") text += "<key>maxParticles</key><integer>5</integer>";
        return text + "<key>" + key + "</key>" + value + "</dict></plist>";
    };
    // The messages print numbers with six significant digits: 2147483648, one more than a 32-bit
    // int holds, shows as 2.14748e+09, and a row of twenty nines shows as 1e+20.
    struct Case {
        std::string key, value, error;
    } cases[] = {
        {"maxParticles", "<real>1e19</real>", "1e+19 is out of range (1..10000)"},
        {"maxParticles", "<integer>99999999999999999999</integer>", "1e+20 is out of range"},
        {"maxParticles", "<integer>10001</integer>", "10001 is out of range"},
        {"emitterType", "<real>1e19</real>", "1e+19 is out of range"},
        {"emitterType", "<real>0.5</real>", "emitterType 0.5 is not supported"},
        {"startParticleSize", "<real>2147483648</real>", "2.14748e+09 is out of range (0..4096)"},
        {"startParticleSizeVariance", "<string>100000</string>", "100000 is out of range (-4096..4096)"},
        {"finishParticleSize", "<real>5000</real>", "5000 is out of range (-1..4096)"},
        {"finishParticleSizeVariance", "<real>-1e6</real>", "out of range"},
        {"particleLifespan", "<real>1e9</real>", "1e+09 is out of range (0..60)"},
        {"particleLifespanVariance", "<real>61</real>", "out of range"},
        {"duration", "<real>1e30</real>", "1e+30 is out of range (-3600..3600)"},
        {"sourcePositionVariancex", "<real>1e7</real>", "out of range (-10000..10000)"},
        {"speed", "<real>1e300</real>", "1e+300 is out of range"},
        {"startColorRed", "<real>1e300</real>", "1e+300 is out of range"},
        {"emissionRate", "<real>-5</real>", "-5 is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " " + c.value);
        ParticleDesc d;
        std::string error;
        EXPECT_FALSE(ParticleSystem::parse(file(c.key, c.value), d, error));
        // The key must be named as well as the value, since a number alone would not tell a
        // designer which entry to change.
        EXPECT_NE(error.find(c.key), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // The edges themselves are usable, a forever-emitter included.
    ParticleDesc d;
    std::string error;
    // One description serves all three parses, and after each only the field just given is looked
    // at. The values 10000, 4096 and -1 are held exactly by int and float, so plain equality is
    // enough.
    EXPECT_TRUE(ParticleSystem::parse(file("maxParticles", "<integer>10000</integer>"), d, error)) << error;
    EXPECT_EQ(d.maxParticles, 10000);
    EXPECT_TRUE(ParticleSystem::parse(file("startParticleSize", "<string>4096</string>"), d, error)) << error;
    EXPECT_EQ(d.startSize, 4096);
    EXPECT_TRUE(ParticleSystem::parse(file("duration", "<real>-1</real>"), d, error)) << error;
    EXPECT_EQ(d.duration, -1);
}

// A failed load still gives a system, not null, so a game can add it to a scene without a check.
// That system is inactive and stays empty.
TEST_F(ParticlesTest, ABrokenOrMissingFileLogsOnceAndEmitsNothing) {
    TempDir dir;
    dir.writeText("broken.plist", "<plist><dict><key>maxParticles</key><integer>x</integer></dict></plist>");
    LogCapture logs;
    ParticleSystem* broken = ParticleSystem::create("broken.plist");
    ParticleSystem* missing = ParticleSystem::create("missing.plist");
    ASSERT_NE(broken, nullptr);
    ASSERT_NE(missing, nullptr);
    // Fatal on purpose: the next two checks index the lines.
    ASSERT_EQ(logs.lines.size(), 2u);
    EXPECT_EQ(logs.lines[0], "particles: broken.plist: line 1: key 'maxParticles': bad number 'x'");
    EXPECT_EQ(logs.lines[1], "particles: missing.plist: not found");
    for (ParticleSystem* p : {broken, missing}) {
        EXPECT_FALSE(p->isActive());
        // One second of steps, in which a system that wrongly emitted would have had time to show
        // particles.
        for (int i = 0; i < 60; ++i) p->update(1.0f / 60);
        EXPECT_EQ(p->particleCount(), 0);
        RecordingCanvas canvas;
        p->draw(canvas, Affine::identity(), 1);
        EXPECT_TRUE(canvas.order.empty());
    }
    // The count is the same after the updates and draws, so the problem is logged at creation and
    // not once a frame.
    EXPECT_EQ(logs.lines.size(), 2u);
}

// A resource folder named relative to the current folder (velquar-sim --res rescopy): the
// description is read from where it was found, not looked up again under the folder.
TEST_F(ParticlesTest, AResourceFolderGivenRelativeToTheCurrentFolderStillGivesTheBurst) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("rescopy").c_str(), 0755), 0);
    dir.writeText("rescopy/burst.plist", kBurst);
    dir.writePicture("rescopy/juice & pulp.png", 4, 4);
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    // The current folder belongs to the whole process. No fatal check stands between this change
    // and the one back, so the test cannot return early and leave later tests in a folder that is
    // gone.
    ASSERT_EQ(::chdir(dir.path.c_str()), 0);
    FileUtils::instance().reset();
    // Set only after the change of folder, because the bare name rescopy leads to the files only
    // from inside the TempDir.
    FileUtils::instance().setDefaultResourceRoot("rescopy");
    LogCapture logs;
    ParticleSystem* p = ParticleSystem::create("burst.plist");
    ASSERT_EQ(::chdir(saved), 0);  // a later change of folder changes nothing either
    ASSERT_NE(p, nullptr);
    // The streamed line is evaluated only if the check fails, which is when there is a line to
    // index.
    EXPECT_TRUE(logs.lines.empty()) << logs.lines[0];
    EXPECT_TRUE(p->isActive());
    // The process is back in its first folder, from where the relative name no longer leads into
    // the TempDir, so this lookup must not depend on the current folder.
    EXPECT_TRUE(FileUtils::instance().exists("burst.plist"));
}

TEST_F(ParticlesTest, EmitsForItsDurationThenStopsAndStaysInTheTree) {
    TempDir dir;
    dir.writePicture("juice & pulp.png", 4, 4);
    dir.writeText("burst.plist", kBurst);
    LogCapture logs;
    Node* parent = Node::create();
    ParticleSystem* p = ParticleSystem::create("burst.plist");
    ASSERT_NE(p, nullptr);
    parent->addChild(p);
    EXPECT_TRUE(logs.lines.empty());
    ASSERT_NE(p->texture(), nullptr);
    EXPECT_FALSE(p->texture()->isPlaceholder());

    int frames = 0;
    int most = 0;
    // The limit of 600 frames, ten seconds, ends the loop if the system never stops; the check on
    // frames then fails instead of the test hanging.
    while (p->isActive() && frames < 600) {
        p->update(1.0f / 60);
        most = std::max(most, p->particleCount());
        ++frames;
    }
    // 0.25 s at 60 frames a second, 50 particles a second: about a dozen, never more than 40.
    EXPECT_NEAR(frames, 15, 1);
    // 50 a second for 0.25 s is 12.5 particles. With a life span of 0.8 s and a variance of 0.2,
    // none should die while others are still being emitted, so the peak is the number emitted,
    // with one either way for rounding.
    EXPECT_GE(most, 11);
    EXPECT_LE(most, 13);
    const int left = p->particleCount();
    p->update(1.0f / 60);
    // Less or equal, as particles may die in this step but none may be born.
    EXPECT_LE(p->particleCount(), left);  // no new ones
    for (int i = 0; i < 120; ++i) p->update(1.0f / 60);  // longer than any life span
    EXPECT_EQ(p->particleCount(), 0);
    EXPECT_FALSE(p->isActive());
    EXPECT_EQ(p->parent(), parent);

    p->resetSystem();
    EXPECT_TRUE(p->isActive());
    // 0.1 s at 50 a second is worth five particles, so a single step after the reset must show
    // some.
    p->update(0.1f);
    EXPECT_GT(p->particleCount(), 0);
}

// A game may leave every spent burst in its scene: once spent, a system costs no frame step.
TEST_F(ParticlesTest, ASpentSystemOnStageNeedsNoFrameStepUntilReset) {
    TempDir dir;
    dir.writePicture("juice & pulp.png", 4, 4);
    dir.writeText("burst.plist", kBurst);
    Scene* scene = Scene::create();
    ParticleSystem* p = ParticleSystem::create("burst.plist");
    ASSERT_NE(p, nullptr);
    scene->addChild(p);
    Director::instance().runWithScene(scene);
    Director::instance().drawFrame(1.0f / 60);
    EXPECT_TRUE(p->isUpdateScheduled());
    // Up to three seconds of frames, against 0.25 s of emission and life spans near 0.8 s. The
    // loop ends as soon as the step is unscheduled, and the next check tells that apart from
    // running out of frames.
    for (int i = 0; i < 180 && p->isUpdateScheduled(); ++i) Director::instance().drawFrame(1.0f / 60);
    EXPECT_FALSE(p->isUpdateScheduled());
    EXPECT_FALSE(p->isActive());
    EXPECT_EQ(p->particleCount(), 0);
    EXPECT_EQ(p->parent(), scene);  // still a node of the scene

    p->resetSystem();
    // The reset itself has to schedule the step again: without it no frame would update the
    // system, and it would never emit.
    EXPECT_TRUE(p->isUpdateScheduled());
    for (int i = 0; i < 6; ++i) Director::instance().drawFrame(1.0f / 60);
    EXPECT_GT(p->particleCount(), 0);
    // The Director is a single shared instance, so the scene is dropped here and does not carry
    // over into another test.
    Director::instance().reset();
}

TEST_F(ParticlesTest, DrawsInOneBatchWithTheReplacedTextureAndReplaysFromASeed) {
    TempDir dir;
    dir.writePicture("a.png", 4, 4);
    dir.writePicture("b.png", 4, 4);
    ParticleDesc d;
    d.maxParticles = 30;
    d.life = 2;
    d.lifeVar = 0.5f;
    d.speedVar = 50;
    d.angleVar = 180;
    d.positionVar = {10, 10};
    d.textureFile = "a.png";
    // One complete run from a seed, returning the vertices drawn. Seeding comes before the system
    // is made, so every random number it takes comes from the start of the sequence.
    auto run = [&](std::uint32_t seed) {
        randomSeed(seed);
        ParticleSystem* p = ParticleSystem::create(d);
        // Replaces a.png from the description; the batch must carry the new texture's name.
        p->setTexture(TextureCache::instance().add("b.png"));
        p->setColor({255, 0, 255});
        for (int i = 0; i < 30; ++i) p->update(1.0f / 60);
        RecordingCanvas canvas;
        p->setPosition(100, 200);
        p->draw(canvas, p->nodeToParent(), 0.5f);
        EXPECT_EQ(canvas.batches.size(), 1u);
        EXPECT_EQ(canvas.batches.at(0).texture->name(), "b.png");
        // Six vertices a particle: two triangles for each quad.
        EXPECT_EQ(canvas.batches.at(0).vertices.size(), static_cast<std::size_t>(p->particleCount()) * 6);
        return canvas.batches.at(0).vertices;
    };
    const auto first = run(7), again = run(7), other = run(8);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), again.size());
    // A different count already proves that seed 8 gave another run. Otherwise one differing
    // position is enough, and the loop checks the index because that run may be shorter.
    bool differs = first.size() != other.size();
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].position, again[i].position);
        if (i < other.size() && first[i].position != other[i].position) differs = true;
        EXPECT_EQ(first[i].color.g, 0);         // node colour tints the particles
        // Half of the largest alpha, 255, is 127.5, so 128 allows for rounding up.
        EXPECT_LE(first[i].color.a, 128);       // and opacity scales them
    }
    EXPECT_TRUE(differs);
}

// A game makes a burst of one file at every cut: the file is read and parsed once. Seen here by
// emptying the files after the first bursts: the next ones are made as before, and the broken
// file's problem is not logged again.
TEST_F(ParticlesTest, EachFileIsReadOnceAndLaterBurstsComeFromWhatItGave) {
    TempDir dir;
    dir.writePicture("juice & pulp.png", 4, 4);
    dir.writeText("burst.plist", kBurst);
    dir.writeText("broken.plist", "<plist><dict><key>maxParticles</key><integer>x</integer></dict></plist>");
    LogCapture logs;
    // Kept as a copy, so the later comparison is against the values of the first load and not
    // against an object that may have changed since.
    const ParticleDesc first = ParticleSystem::create("burst.plist")->desc();
    ParticleSystem::create("broken.plist");
    ASSERT_EQ(logs.lines.size(), 1u);
    // An empty text is refused by the parser with an unexpected end of file, so reading either
    // file again would give an inactive burst and another log line.
    dir.writeText("burst.plist", "");
    dir.writeText("broken.plist", "");

    ParticleSystem* again = ParticleSystem::create("burst.plist");
    EXPECT_EQ(again->desc().maxParticles, first.maxParticles);
    EXPECT_EQ(again->desc().textureFile, first.textureFile);
    ASSERT_NE(again->texture(), nullptr);
    again->update(0.1f);
    EXPECT_GT(again->particleCount(), 0);
    EXPECT_FALSE(ParticleSystem::create("broken.plist")->isActive());
    EXPECT_EQ(logs.lines.size(), 1u) << logs.lines.back();
}

}  // namespace
}  // namespace vq::test
