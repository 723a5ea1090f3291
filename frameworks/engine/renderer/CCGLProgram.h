#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/CCMat4.h"
#include "base/CCRef.h"

namespace cocos2d {

// A vertex and fragment shader pair linked into one program, through the GL
// layer. The desktop sources get a GLSL 1.20 preamble that declares the
// built-in uniforms and blanks the GL ES precision words. Without a window the
// program is a recorded object: it links and answers uniform locations, so
// draws name it in the record.
class GLProgram : public Ref {
public:
    enum { VERTEX_ATTRIB_POSITION = 0, VERTEX_ATTRIB_COLOR = 1, VERTEX_ATTRIB_TEX_COORD = 2 };

    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;  // "ShaderPositionTextureColor_noMVP"
    static const char* const SHADER_NAME_POSITION_COLOR_NO_MVP;          // "ShaderPositionColor_noMVP"
    static const char* const ATTRIBUTE_NAME_POSITION;                    // "a_position"
    static const char* const ATTRIBUTE_NAME_COLOR;                       // "a_color"
    static const char* const ATTRIBUTE_NAME_TEX_COORD;                   // "a_texCoord"
    static const char* const UNIFORM_NAME_P_MATRIX;                      // "CC_PMatrix"
    static const char* const UNIFORM_NAME_MV_MATRIX;                     // "CC_MVMatrix"
    static const char* const UNIFORM_NAME_MVP_MATRIX;                    // "CC_MVPMatrix"
    static const char* const UNIFORM_NAME_SAMPLER0;                      // "CC_Texture0"

    // Compiles, binds a_position 0, a_color 1, a_texCoord 2, links and reads
    // the built-in uniforms; null (and a log line) when a step fails.
    static GLProgram* createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray);
    GLProgram();
    ~GLProgram() override;

    // Compiles both stages and binds the three standard attributes.
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray);
    void bindAttribLocation(const std::string& attributeName, uint32_t index);
    bool link();
    // Finds the built-in uniforms and points CC_Texture0 at texture unit 0.
    void updateUniforms();
    void use();
    // Projection from the director; model-view identity or `modelView`.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);

    int getUniformLocation(const std::string& name);
    void setUniformLocationWith1i(int location, int value);
    void setUniformLocationWith4f(int location, float a, float b, float c, float d);
    void setUniformLocationWithMatrix4fv(int location, const float* matrix);

    uint32_t getProgram();
    // The name the program cache knows it by (set when it is added there).
    const std::string& getName() const { return _name; }
    void setName(const std::string& name);

    // What the program is built from, with the preamble.
    static std::string desktopSource(const char* source);

private:
    // The program exists in the current GL context (one made under another
    // generation is gone with it).
    bool builtInThisContext() const;
    // Builds (again) when no program exists in the current GL context.
    bool ensureBuilt();
    bool build();

    std::string _vertexSource;
    std::string _fragmentSource;
    std::vector<std::pair<std::string, uint32_t>> _attributes;
    std::string _name;
    uint32_t _program = 0;
    unsigned int _generation = 0;
    bool _linked = false;
    int _uniformP = -1, _uniformMV = -1, _uniformMVP = -1, _uniformSampler = -1;
};

// The programs by name. Made on first use with the built-in ones.
class GLProgramCache : public Ref {
public:
    static GLProgramCache* getInstance();
    static void destroyInstance();
    GLProgram* getGLProgram(const std::string& key) const;
    // Replaces (and releases) a program under the same key; retains `program`.
    void addGLProgram(GLProgram* program, const std::string& key);
    void loadDefaultGLPrograms();

private:
    GLProgramCache() = default;
    ~GLProgramCache() override;
    std::unordered_map<std::string, GLProgram*> _programs;
};

}  // namespace cocos2d
