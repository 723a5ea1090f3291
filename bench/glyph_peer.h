#pragma once
// The plain peer of the text benchmarks: a glyph-atlas renderer as one would
// write it without an engine. FreeType renders the printable ASCII glyphs of
// one font once into one alpha texture; the texts' glyph quads go into one
// vertex buffer, drawn with one call, in its own window and GL context (the
// same size as ours, shown only while the peer runs).
// It lays one line out as a label does: the pen moves by the glyph advances
// and the kerning pairs, the baseline lies one ascender below the line's top,
// and a glyph's bitmap stands at its bearing from the pen.
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

// Shows the window and makes its context current (`on`), or hides it.
inline void showWindow(GLFWwindow* window, bool on) {
    if (!on) {
        glfwHideWindow(window);
        return;
    }
    glfwShowWindow(window);
    glfwMakeContextCurrent(window);
}

class GlyphPeer {
public:
    // False when the font or the window cannot be had.
    bool open(const char* fontFile, float size, int width, int height) {
        _width = width;
        _height = height;
        return loadFont(fontFile, size) && openWindow();
    }
    ~GlyphPeer() {
        if (_window) glfwDestroyWindow(_window);
    }

    // What `run` returns, run in the peer's window while `ours` is hidden;
    // ours then has its window and context back.
    template <class F>
    auto instead(GLFWwindow* ours, F&& run) {
        showWindow(ours, false);
        showWindow(_window, true);
        auto result = run();
        showWindow(_window, false);
        showWindow(ours, true);
        return result;
    }

    float lineHeight() const { return _lineHeight; }

    void clearText() { _vertices.clear(); }
    // One line with the bottom left of its box at (x, y), y up.
    void addText(const char* text, float x, float y) {
        const float baseline = _lineHeight - _ascender;
        float pen = 0;
        int prev = -1;
        for (const char* p = text; *p; ++p) {
            const int c = static_cast<unsigned char>(*p);
            if (c < kFirst || c > kLast) continue;
            if (prev >= 0) pen += static_cast<float>(_kerning[static_cast<size_t>((prev - kFirst) * kCount + c - kFirst)]);
            prev = c;
            const Glyph& g = _glyphs[static_cast<size_t>(c - kFirst)];
            if (g.w > 0) {
                const float left = (pen + g.left) + x, top = (baseline + g.top) + y;
                const float right = left + g.w, bottom = top - g.h;
                const float v[16] = {left, top, g.u0, g.v0, left, bottom, g.u0, g.v1,
                                     right, top, g.u1, g.v0, right, bottom, g.u1, g.v1};
                _vertices.insert(_vertices.end(), v, v + 16);
            }
            pen += g.advance;
        }
    }
    size_t quads() const { return _vertices.size() / 16; }

    // Gives the buffer the quads laid out so far: once for texts that stay,
    // every frame for texts that change.
    void upload() {
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(float)), _vertices.data(),
                     GL_STREAM_DRAW);
        _uploaded = quads();
        const size_t indices = _uploaded * 6;
        if (indices > _indexCount) {
            std::vector<uint32_t> idx(indices);
            for (size_t q = 0; q < _uploaded; ++q) {
                const uint32_t b = static_cast<uint32_t>(q * 4);
                const uint32_t six[6] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
                for (int k = 0; k < 6; ++k) idx[q * 6 + static_cast<size_t>(k)] = six[k];
            }
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                         GL_STATIC_DRAW);
            _indexCount = indices;
        }
    }

    // The frame: cleared to `grey`, the uploaded quads in one draw call.
    void draw(float grey) {
        glClearColor(grey, grey, grey, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_uploaded * 6), GL_UNSIGNED_INT, nullptr);
    }
    void swap() {
        glfwSwapBuffers(_window);
        glfwPollEvents();
    }

private:
    static constexpr int kFirst = 32, kLast = 126, kCount = kLast - kFirst + 1;
    static constexpr int kTexture = 512;
    struct Glyph {
        float advance = 0, left = 0, top = 0, w = 0, h = 0;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };

    bool loadFont(const char* file, float size) {
        FT_Library ft = nullptr;
        FT_Face face = nullptr;
        if (FT_Init_FreeType(&ft) != 0 || FT_New_Face(ft, file, 0, &face) != 0) return false;
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72);
        _lineHeight = std::ceil(static_cast<float>(face->size->metrics.height) / 64.0f);
        _ascender = std::ceil(static_cast<float>(face->size->metrics.ascender) / 64.0f);
        _pixels.assign(static_cast<size_t>(kTexture) * kTexture, 0);
        int x = 1, y = 1, row = 0;  // a gap of a texel or more around each glyph keeps the filter inside it
        for (int c = kFirst; c <= kLast; ++c) {
            Glyph& g = _glyphs[static_cast<size_t>(c - kFirst)];
            if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) != 0) continue;
            const FT_GlyphSlot s = face->glyph;
            g.advance = static_cast<float>(s->advance.x) / 64.0f;
            const int w = static_cast<int>(s->bitmap.width), h = static_cast<int>(s->bitmap.rows);
            if (w == 0 || h == 0) continue;
            if (x + w + 1 > kTexture) {
                x = 1;
                y += row + 2;
                row = 0;
            }
            for (int r = 0; r < h; ++r)
                for (int k = 0; k < w; ++k)
                    _pixels[static_cast<size_t>((y + r) * kTexture + x + k)] = s->bitmap.buffer[r * s->bitmap.pitch + k];
            g.left = static_cast<float>(s->bitmap_left);
            g.top = static_cast<float>(s->bitmap_top);
            g.w = static_cast<float>(w);
            g.h = static_cast<float>(h);
            g.u0 = static_cast<float>(x) / kTexture;
            g.v0 = static_cast<float>(y) / kTexture;
            g.u1 = static_cast<float>(x + w) / kTexture;
            g.v1 = static_cast<float>(y + h) / kTexture;
            x += w + 2;
            row = std::max(row, h);
        }
        _kerning.assign(static_cast<size_t>(kCount) * kCount, 0);
        if (FT_HAS_KERNING(face))
            for (int a = kFirst; a <= kLast; ++a)
                for (int b = kFirst; b <= kLast; ++b) {
                    FT_Vector k{0, 0};
                    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, static_cast<FT_ULong>(a)),
                                       FT_Get_Char_Index(face, static_cast<FT_ULong>(b)), FT_KERNING_DEFAULT, &k) == 0)
                        _kerning[static_cast<size_t>((a - kFirst) * kCount + b - kFirst)] = static_cast<int>(k.x >> 6);
                }
        FT_Done_Face(face);
        FT_Done_FreeType(ft);
        return true;
    }

    bool openWindow() {
        GLFWwindow* previous = glfwGetCurrentContext();
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
        glfwWindowHint(GLFW_DEPTH_BITS, 0);
        _window = glfwCreateWindow(_width, _height, "peer", nullptr, nullptr);
        glfwDefaultWindowHints();
        if (!_window) return false;
        glfwMakeContextCurrent(_window);
        glfwSwapInterval(0);
        const char* vs =
            "attribute vec2 a_pos; attribute vec2 a_uv; uniform vec2 u_scale; varying vec2 v_uv;\n"
            "void main() { v_uv = a_uv; gl_Position = vec4(a_pos * u_scale - 1.0, 0.0, 1.0); }\n";
        const char* fs =
            "uniform sampler2D u_tex; uniform vec4 u_color; varying vec2 v_uv;\n"
            "void main() { gl_FragColor = u_color * texture2D(u_tex, v_uv).a; }\n";
        GLuint program = glCreateProgram();
        for (auto [type, src] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
            GLuint s = glCreateShader(type);
            glShaderSource(s, 1, &src, nullptr);
            glCompileShader(s);
            glAttachShader(program, s);
        }
        glBindAttribLocation(program, 0, "a_pos");
        glBindAttribLocation(program, 1, "a_uv");
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) return false;
        glUseProgram(program);
        glUniform2f(glGetUniformLocation(program, "u_scale"), 2.0f / static_cast<float>(_width),
                    2.0f / static_cast<float>(_height));
        glUniform4f(glGetUniformLocation(program, "u_color"), 1, 1, 1, 1);
        glUniform1i(glGetUniformLocation(program, "u_tex"), 0);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kTexture, kTexture, 0, GL_ALPHA, GL_UNSIGNED_BYTE, _pixels.data());
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the glyph colour is premultiplied by its coverage
        glGenBuffers(1, &_vbo);
        glGenBuffers(1, &_ibo);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
        glfwMakeContextCurrent(previous);
        return true;
    }

    int _width = 0, _height = 0;
    GLFWwindow* _window = nullptr;
    GLuint _vbo = 0, _ibo = 0;
    size_t _indexCount = 0, _uploaded = 0;
    float _lineHeight = 0, _ascender = 0;
    Glyph _glyphs[kCount];
    std::vector<int> _kerning;
    std::vector<unsigned char> _pixels;
    std::vector<float> _vertices;
};

// The frame being drawn in the current context (rows bottom first, RGBA).
inline std::vector<unsigned char> readFrame(int width, int height) {
    std::vector<unsigned char> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// Compares two frames and prints the outcome; true when they show the same:
// no channel of any pixel differs by more than 2 (texture filtering at other
// atlas places may round differently), and text was drawn at all.
inline bool sameFrame(const char* what, const std::vector<unsigned char>& ours, const std::vector<unsigned char>& peer,
                      unsigned char background) {
    size_t differ = 0, lit = 0;
    int worst = 0;
    for (size_t i = 0; i + 3 < ours.size() && i + 3 < peer.size(); i += 4) {
        int d = 0;
        for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(ours[i + c] - peer[i + c]));
        worst = std::max(worst, d);
        if (d > 2) ++differ;
        if (ours[i] != background) ++lit;
    }
    const bool same = ours.size() == peer.size() && differ == 0 && lit > 0;
    printf("check %-22s %s: %zu text pixels, %zu differ by more than 2 (largest difference %d)\n", what,
           same ? "same frame" : "FRAMES DIFFER", lit, differ, worst);
    return same;
}

}  // namespace bench
