// The record's JSON lines are read by scripts and tools: a frame that makes
// every kind of entry, with every field set to a value that shows its
// formatting (escapes, %g floats, negative numbers, unset fields), must give
// exactly these lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/CCGL.h"

using namespace cocos2d;

namespace {

// Builds one corner for the quads and triangles below. The z of 99 would show at once if it ever
// reached a line, as each expected row holds just x, y, u, v and the four colour bytes.
V3F_C4B_T2F vertex(float x, float y, float u, float v, Color4B c) {
    V3F_C4B_T2F out;
    out.vertices = Vec3(x, y, 99);  // z is not written
    out.texCoords = Tex2F(u, v);
    out.colors = c;
    return out;
}

TEST(GLRecordJson, AFrameOfEveryKindGivesTheseLinesByteForByte) {
    // "vs" and "fs" are not GLSL, so this frame can not run where a real compiler would see them.
    if (GL::hasContext()) GTEST_SKIP() << "a window context is current";
    GL::setRecording(true);
    GL::beginFrame();
    // The frame number depends on what ran earlier in the process, so it is read back after
    // beginFrame and spliced into the expected lines.
    const std::string f = std::to_string(GL::getFrame());

    GL::setViewport(GLBox{0, 0, 960, 640});
    GL::clear(Color4F(0.1f, 0.5f, 1, 0.25f));
    std::string error;
    // The quotes in the name must come out as \" both when the program is made and when it is
    // used.
    const uint32_t p = GL::createProgram("shader \"q\"", "vs", "fs", &error);
    ASSERT_NE(p, 0u);
    ASSERT_TRUE(GL::linkProgram(p, &error));
    GL::useProgram(p);
    const unsigned char pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint32_t t = GL::uploadTexture(0, 2, 1, PixelFormat::RGBA8888, pixels, sizeof(pixels));
    ASSERT_NE(t, 0u);
    // Re-specifying a live texture keeps its id but records two lines: a delete with the old 2 x 1
    // size and 8 bytes, then a create with the new 1 x 1 size and 1 byte.
    ASSERT_EQ(GL::uploadTexture(t, 1, 1, PixelFormat::A8, pixels, 1), t);  // re-specified in place
    GL::bindTexture(t);
    GL::setBlend(BlendFunc::ADDITIVE);
    GL::enableScissor(true);
    GL::setScissorBox(GLBox{-1, 2, 300, 40});

    V3F_C4B_T2F_Quad q[2];
    // The corners are written in the order tl, bl, tr, br, which the first quad's positions make
    // visible: (0,32), (0,0), (32,32), (32,0).
    q[0].tl = vertex(0, 32, 0, 0, Color4B(255, 255, 255, 255));
    q[0].bl = vertex(0, 0, 0, 1, Color4B(255, 255, 255, 255));
    q[0].tr = vertex(32, 32, 1, 0, Color4B(255, 255, 255, 255));
    q[0].br = vertex(32, 0, 1, 1, Color4B(255, 255, 255, 255));
    // These values reach the edges of %g with six digits: 1234567 is rounded to 1.23457e+06, and
    // 1e-05 is small enough to stay in exponent form.
    q[1].tl = vertex(-0.5f, 1234567, 0.333333f, 1e-05f, Color4B(1, 2, 3, 4));
    q[1].bl = vertex(1.5f, -2, 0.25f, 0.75f, Color4B(0, 0, 0, 0));
    q[1].tr = vertex(100.125f, 0.001f, 0.5f, 0.5f, Color4B(10, 20, 30, 40));
    q[1].br = vertex(3, 4, 0.125f, 0.875f, Color4B(200, 100, 50, 25));
    GLRecord quad;
    quad.kind = "quad";
    quad.globalZ = -2.5f;
    quad.nodeId = 42;
    quad.nodeClass = "cocos2d::Sprite";
    quad.nodeTag = 7;
    quad.nodeName = "a\tb\\ \"c\"\n";
    quad.program = p;
    // This goes out as programName just as given. It is not looked up from the id, as program p
    // was created under another name.
    quad.name = "shader";
    quad.texture = t;
    quad.textureKey = "ui/x.png";
    quad.blend = BlendFunc::ADDITIVE;
    quad.quads.assign(q, q + 2);
    // The command and the draw are two separate lines. The draw's count is in quads, here 2, not
    // in vertices.
    GL::recordCommand(quad);
    GL::drawQuads(q, 2);

    const V3F_C4B_T2F tri[3] = {vertex(0, 0, 0, 0, Color4B(9, 8, 7, 6)), vertex(10, 0, 1, 0, Color4B(1, 1, 1, 1)),
                                vertex(0, 10, 0, 1, Color4B(2, 2, 2, 2))};
    // The node, program, texture and blend are left unset here to pin their defaults, such as tag
    // -1 and blend [1,771].
    GLRecord triangles;
    triangles.kind = "triangles";
    triangles.globalZ = 1e+07f;
    triangles.triangles.assign(tri, tri + 3);
    GL::recordCommand(triangles);
    GL::drawTriangles(tri, 3);
    GLRecord group;
    group.kind = "group";
    GL::recordCommand(group);

    GL::enableScissor(false);
    // The delete reports the texture as last specified, 1 x 1 with 1 byte, not as first uploaded.
    GL::deleteTexture(t);
    GL::deleteTexture(987654);  // not live: what it was made with is unknown
    GL::deleteProgram(p);
    GL::useProgram(p);  // deleted: no name
    GL::endFrame();

    const std::string P = std::to_string(p), T = std::to_string(t);
    const std::string head = "{\"frame\":" + f + ",\"type\":";
    const std::vector<std::string> expected = {
        head + "\"viewport\",\"box\":[0,0,960,640]}",
        head + "\"clear\",\"color\":[0.1,0.5,1,0.25]}",
        head + "\"programCreate\",\"id\":" + P + ",\"name\":\"shader \\\"q\\\"\"}",
        head + "\"program\",\"id\":" + P + ",\"name\":\"shader \\\"q\\\"\"}",
        head + "\"textureCreate\",\"id\":" + T + ",\"width\":2,\"height\":1,\"format\":2,\"bytes\":8}",
        head + "\"textureDelete\",\"id\":" + T + ",\"width\":2,\"height\":1,\"format\":2,\"bytes\":8}",
        head + "\"textureCreate\",\"id\":" + T + ",\"width\":1,\"height\":1,\"format\":5,\"bytes\":1}",
        head + "\"texture\",\"id\":" + T + "}",
        head + "\"blend\",\"blend\":[770,1]}",
        head + "\"scissor\",\"enabled\":true}",
        head + "\"scissorBox\",\"box\":[-1,2,300,40]}",
        head + "\"command\",\"kind\":\"quad\",\"globalZ\":-2.5,\"node\":{\"id\":42,\"class\":\"cocos2d::Sprite\","
               "\"tag\":7,\"name\":\"a\\u0009b\\\\ \\\"c\\\"\\u000a\"},\"program\":" +
            P + ",\"programName\":\"shader\",\"texture\":" + T +
            ",\"textureKey\":\"ui/x.png\",\"blend\":[770,1],\"quads\":["
            "[[0,32,0,0,255,255,255,255],[0,0,0,1,255,255,255,255],[32,32,1,0,255,255,255,255],"
            "[32,0,1,1,255,255,255,255]],"
            "[[-0.5,1.23457e+06,0.333333,1e-05,1,2,3,4],[1.5,-2,0.25,0.75,0,0,0,0],[100.125,0.001,0.5,0.5,10,20,30,40],"
            "[3,4,0.125,0.875,200,100,50,25]]],\"triangles\":[]}",
        head + "\"draw\",\"primitive\":\"quads\",\"count\":2}",
        head + "\"command\",\"kind\":\"triangles\",\"globalZ\":1e+07,\"node\":{\"id\":0,\"class\":\"\",\"tag\":-1,"
               "\"name\":\"\"},\"program\":0,\"programName\":\"\",\"texture\":0,\"textureKey\":\"\",\"blend\":[1,771],"
               "\"quads\":[],\"triangles\":[[0,0,0,0,9,8,7,6],[10,0,1,0,1,1,1,1],[0,10,0,1,2,2,2,2]]}",
        head + "\"draw\",\"primitive\":\"triangles\",\"count\":3}",
        head + "\"command\",\"kind\":\"group\",\"globalZ\":0,\"node\":{\"id\":0,\"class\":\"\",\"tag\":-1,"
               "\"name\":\"\"},\"program\":0,\"programName\":\"\",\"texture\":0,\"textureKey\":\"\",\"blend\":[1,771],"
               "\"quads\":[],\"triangles\":[]}",
        head + "\"scissor\",\"enabled\":false}",
        head + "\"textureDelete\",\"id\":" + T + ",\"width\":1,\"height\":1,\"format\":5,\"bytes\":1}",
        head + "\"textureDelete\",\"id\":987654,\"width\":0,\"height\":0,\"format\":-1,\"bytes\":0}",
        head + "\"programDelete\",\"id\":" + P + "}",
        head + "\"program\",\"id\":" + P + ",\"name\":\"\"}",
    };
    std::vector<std::string> lines;
    for (const GLRecord& e : GL::getRecord()) lines.push_back(e.toJson());
    // The lines are copied out before the reset, and the reset comes before the comparison, so a
    // mismatch does not leave this frame's recording behind.
    GL::resetRecording();
    // A differing count must stop the test here, as the loop below indexes both lists together.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i;
}

}  // namespace
