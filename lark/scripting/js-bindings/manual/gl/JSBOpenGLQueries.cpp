// The `gl` functions written around GL's queries and object lists: the
// extension list, creating and deleting single objects, shader sources and
// logs, active attributes and uniforms, attached shaders, texture and
// uniform values. Every buffer GL writes into is sized for the most GL may
// write there (a query of a later GL's name answers several values), so no
// script argument makes GL write past it.
#include <js/Array.h>
#include <js/PropertyAndElement.h>
#include <js/experimental/TypedData.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lark/renderer/GLStateCache.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/gl/GLDataSizes.h"
#include "lark/scripting/js-bindings/manual/gl/GLDrawChecks.h"
#include "lark/scripting/js-bindings/manual/gl/JSBOpenGLFunctions.h"
#include "lark/scripting/js-bindings/manual/gl/JSBOpenGLSupport.h"

namespace {

// Scripts can see both texts as error messages. The texture parameter and uniform value queries
// pass longer texts of their own, with the function name in front.
constexpr const char* kQueryBadArguments = "Error processing arguments";
constexpr const char* kQueryBadCount = "Invalid number of arguments";

// The most values any GL query of one name answers (a 4 x 4 matrix).
constexpr int kQueryValues = 16;

// Passes when the count is exact; otherwise jsb_gl_fail reports the error and its constant false
// becomes the result. Callers must return false at once, before they touch args[0], since that
// argument may not exist.
bool queryCountIs(JSContext* cx, unsigned argc, unsigned expected, const char* function,
                  const char* message = kQueryBadCount) {
    return argc == expected || jsb_gl_fail(cx, function, message);
}

// A string of the bytes GL wrote; "" when they are not UTF-8.
JS::Value queryText(JSContext* cx, const char* bytes, size_t length) {
    // A conversion that gives no string is replaced by the empty string, so callers can store the
    // result as text without testing it.
    const JS::Value text = c_string_to_jsval(cx, bytes, length);
    return text.isString() ? text : JS::StringValue(JS_GetEmptyString(cx));
}

// glGen* of one object.
bool queryCreate(JSContext* cx, unsigned argc, JS::Value* vp, const char* function,
                 void (*glGenerate)(GLsizei, GLuint*)) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!queryCountIs(cx, argc, 0, function)) {
        return false;
    }
    // Starts at 0, which names no object, so a glGenerate that writes nothing gives the script 0
    // and not a stray stack value.
    GLuint name = 0;
    glGenerate(1, &name);
    // setNumber takes the name as unsigned: one above 2147483647 becomes a floating value instead
    // of turning negative.
    args.rval().setNumber(name);
    return true;
}

// glDelete* of one object.
bool queryDelete(JSContext* cx, unsigned argc, JS::Value* vp, const char* function,
                 void (*glDelete)(GLsizei, const GLuint*)) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!queryCountIs(cx, argc, 1, function)) {
        return false;
    }
    GLuint name = 0;
    // The name is converted before anything is deleted, so an argument that is no number leaves GL
    // untouched. A name of 0 goes through, and GL ignores it.
    if (!jsb_gl_argument(cx, args[0], &name)) {
        return jsb_gl_fail(cx, function, kQueryBadArguments);
    }
    glDelete(1, &name);
    args.rval().setUndefined();
    return true;
}

// glGetShaderiv and glGetProgramiv (object, name): the first value.
bool queryParameter(JSContext* cx, unsigned argc, JS::Value* vp, const char* function,
                    void (*glQuery)(GLuint, GLenum, GLint*)) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!queryCountIs(cx, argc, 2, function)) {
        return false;
    }
    GLuint object = 0;
    GLenum name = 0;
    if (!jsb_gl_argument(cx, args[0], &object) || !jsb_gl_argument(cx, args[1], &name)) {
        return jsb_gl_fail(cx, function, kQueryBadArguments);
    }
    // The script chooses `name` freely, and some names answer more than one value:
    // GL_COMPUTE_WORK_GROUP_SIZE of a later GL writes three. A single GLint here would be overrun.
    // The zeros also give the script 0 when GL rejects the name and writes nothing.
    GLint values[kQueryValues] = {};
    glQuery(object, name, values);
    args.rval().setInt32(values[0]);
    return true;
}

// A log or source (object): its length asked with `lengthName`, then the
// text.
bool queryLogText(JSContext* cx, unsigned argc, JS::Value* vp, const char* function,
                  void (*glLength)(GLuint, GLenum, GLint*), GLenum lengthName,
                  void (*glText)(GLuint, GLsizei, GLsizei*, GLchar*)) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!queryCountIs(cx, argc, 1, function)) {
        return false;
    }
    GLuint object = 0;
    if (!jsb_gl_argument(cx, args[0], &object)) {
        return jsb_gl_fail(cx, function, kQueryBadArguments);
    }
    GLint lengths[kQueryValues] = {};
    glLength(object, lengthName, lengths);
    // GL counts the closing zero in this length and answers 0 when there is no text. A rejected
    // object leaves the initial 0, so it too ends as an empty string without an error.
    if (lengths[0] <= 0) {
        args.rval().setString(JS_GetEmptyString(cx));
        return true;
    }
    // One byte more than GL is told about stays zero, so the strlen below finds an end even if GL
    // fills everything it was offered.
    std::vector<GLchar> text(static_cast<size_t>(lengths[0]) + 1, '\0');
    GLsizei written = 0;
    glText(object, lengths[0], &written, text.data());
    // GL's own count is used when it is plausible, otherwise the text is measured up to its first
    // zero. For the log "bad" the length is 4 and the buffer 5 bytes; GL writes 3, and since 0 < 3
    // < 4 the result has 3 characters. A count of 4 would include the closing zero, so it is
    // measured instead and gives 3 again.
    const size_t length =
        written > 0 && written < lengths[0] ? static_cast<size_t>(written) : std::strlen(text.data());
    args.rval().set(queryText(cx, text.data(), length));
    return true;
}

// glGetActiveAttrib and glGetActiveUniform (program, index): {size, type,
// name}.
bool queryActive(JSContext* cx, unsigned argc, JS::Value* vp, const char* function, GLenum maxLengthName,
                 void (*glActive)(GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*)) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!queryCountIs(cx, argc, 2, function)) {
        return false;
    }
    GLuint program = 0;
    GLuint index = 0;
    if (!jsb_gl_argument(cx, args[0], &program) || !jsb_gl_argument(cx, args[1], &index)) {
        return jsb_gl_fail(cx, function, kQueryBadArguments);
    }
    GLint maxLengths[kQueryValues] = {};
    glGetProgramiv(program, maxLengthName, maxLengths);
    // A program without active entries, or one GL rejects, reports 0; the capacity is then 1, so
    // that glActive still gets a real buffer. The vector holds one more zero byte as the end for
    // strlen.
    const GLsizei capacity = maxLengths[0] > 0 ? maxLengths[0] : 1;
    std::vector<GLchar> name(static_cast<size_t>(capacity) + 1, '\0');
    GLsizei written = 0;
    // GL leaves its outputs alone when it rejects the program or index, so these starting values
    // reach the script: size -1, type -1 and an empty name. The binding call itself still
    // succeeds.
    GLint size = -1;
    GLenum type = static_cast<GLenum>(-1);
    glActive(program, index, capacity, &written, &size, &type, name.data());
    JS::RootedObject record(cx, JS_NewPlainObject(cx));
    // Rooted, because defining the properties below allocates and may start a garbage collection
    // while the string is held only here.
    JS::RootedValue nameValue(cx, queryText(cx, name.data(), std::strlen(name.data())));
    // The properties show up in loops over the record and cannot be deleted, but a script may
    // still assign to them, as they are not read-only.
    const unsigned attributes = JSPROP_ENUMERATE | JSPROP_PERMANENT;
    if (record == nullptr || !JS_DefineProperty(cx, record, "size", size, attributes) ||
        !JS_DefineProperty(cx, record, "type", static_cast<int32_t>(type), attributes) ||
        !JS_DefineProperty(cx, record, "name", nameValue, attributes)) {
        return false;
    }
    args.rval().setObject(*record);
    return true;
}

// An array of numbers, or "Error creating JS Object".
template <class T>
bool queryNumberArray(JSContext* cx, const char* function, const std::vector<T>& values,
                      JS::MutableHandleValue result) {
    // The array gets its full length at once and is filled by index below. It is rooted because
    // making the element strings may collect garbage.
    JS::RootedObject array(cx, JS::NewArrayObject(cx, values.size()));
    if (array == nullptr) {
        return jsb_gl_fail(cx, function, "Error creating JS Object");
    }
    for (size_t i = 0; i < values.size(); ++i) {
        JS::RootedValue element(cx);
        // Chosen at compile time: setNumber has no form for a std::string, so an ordinary if would
        // not compile for the list of extension names.
        if constexpr (std::is_same_v<T, std::string>) {
            element = queryText(cx, values[i].data(), values[i].size());
        } else {
            element.setNumber(values[i]);
        }
        // On failure the engine's own error is left pending and `result` is not set, so the script
        // never receives a half-filled array.
        if (!JS_DefineElement(cx, array, static_cast<uint32_t>(i), element, JSPROP_ENUMERATE)) {
            return false;
        }
    }
    result.setObject(*array);
    return true;
}

}  // namespace

// Cuts GL's one long extension text into an array of names, in GL's order and with duplicates
// kept. With no text from GL the script gets an empty array, not null.
bool JSB_glGetSupportedExtensions(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glGetSupportedExtensions";
    if (!queryCountIs(cx, argc, 0, function)) {
        return false;
    }
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    std::vector<std::string> names;
    std::string name;
    for (const char* c = all != nullptr ? all : ""; *c != '\0'; ++c) {
        // A separator ends the current name, and the empty test keeps neighbouring separators from
        // adding empty entries: "a, b" meets a comma and then a space, but gives just "a" and "b".
        if (*c == ' ' || *c == ',') {
            if (!name.empty()) {
                names.push_back(name);
            }
            name.clear();
        } else {
            name.push_back(*c);
        }
    }
    // The last name usually has no separator after it, so the loop ends with it still in `name`;
    // without this step it would be lost.
    if (!name.empty()) {
        names.push_back(name);
    }
    return queryNumberArray(cx, function, names, args.rval());
}

bool JSB_glGenTextures(JSContext* cx, unsigned argc, JS::Value* vp) {
    return queryCreate(cx, argc, vp, "JSB_glGenTextures", &glGenTextures);
}

bool JSB_glGenBuffers(JSContext* cx, unsigned argc, JS::Value* vp) {
    // Followed, so that a draw knows the indices the script puts in it.
    return queryCreate(cx, argc, vp, "JSB_glGenBuffers", [](GLsizei, GLuint* name) {
        glGenBuffers(1, name);
        // Comes after glGenBuffers because that call fills in the name. The lambda captures
        // nothing, which lets it convert to the plain function pointer queryCreate takes, and it
        // can ignore the count because queryCreate asks for one object.
        gldata::ScriptIndexBuffers::shared().created(*name);
    });
}

bool JSB_glGenRenderbuffers(JSContext* cx, unsigned argc, JS::Value* vp) {
    return queryCreate(cx, argc, vp, "JSB_glGenRenderbuffers", &glGenRenderbuffers);
}

bool JSB_glGenFramebuffers(JSContext* cx, unsigned argc, JS::Value* vp) {
    return queryCreate(cx, argc, vp, "JSB_glGenFramebuffers", &glGenFramebuffers);
}

bool JSB_glDeleteTextures(JSContext* cx, unsigned argc, JS::Value* vp) {
    // Through the cache, so no unit keeps holding the deleted name.
    return queryDelete(cx, argc, vp, "JSB_glDeleteTextures",
                       [](GLsizei, const GLuint* name) { lark::GLStateCache::deleteTexture(*name); });
}

bool JSB_glDeleteBuffers(JSContext* cx, unsigned argc, JS::Value* vp) {
    return queryDelete(cx, argc, vp, "JSB_glDeleteBuffers", [](GLsizei, const GLuint* name) {
        // `deleted` ends what `created` began in JSB_glGenBuffers. GL may hand the same name out
        // again later, so a record left behind would describe the wrong buffer.
        glDeleteBuffers(1, name);
        gldata::ScriptIndexBuffers::shared().deleted(*name);
    });
}

bool JSB_glDeleteRenderbuffers(JSContext* cx, unsigned argc, JS::Value* vp) {
    return queryDelete(cx, argc, vp, "JSB_glDeleteRenderbuffers", &glDeleteRenderbuffers);
}

bool JSB_glDeleteFramebuffers(JSContext* cx, unsigned argc, JS::Value* vp) {
    return queryDelete(cx, argc, vp, "JSB_glDeleteFramebuffers", &glDeleteFramebuffers);
}

bool JSB_glShaderSource(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glShaderSource";
    if (!queryCountIs(cx, argc, 2, function)) {
        return false;
    }
    GLuint shader = 0;
    std::string source;
    // Converting the source can run script, for example an object's toString, so both arguments
    // are finished before GL is called.
    if (!jsb_gl_argument(cx, args[0], &shader) || !jsval_to_std_string(cx, args[1], &source)) {
        return jsb_gl_fail(cx, function, kQueryBadArguments);
    }
    // `source` must outlive the call below, which reads through this pointer. GL copies the text
    // during that call, so the string may go when the function returns.
    const GLchar* text = source.c_str();
    // The null length array tells GL to read up to the closing zero; a zero character inside the
    // script's text therefore ends the source there.
    glShaderSource(shader, 1, &text, nullptr);
    args.rval().setUndefined();
    return true;
}

bool JSB_glGetShaderiv(JSContext* cx, unsigned argc, JS::Value* vp) {
    return queryParameter(cx, argc, vp, "JSB_glGetShaderiv", &glGetShaderiv);
}

bool JSB_glGetProgramiv(JSContext* cx, unsigned argc, JS::Value* vp) {
    return queryParameter(cx, argc, vp, "JSB_glGetProgramiv", &glGetProgramiv);
}

bool JSB_glGetProgramInfoLog(JSContext* cx, unsigned argc, JS::Value* vp) {
    // The length query has to match the kind of object: programs are asked through glGetProgramiv,
    // shaders through glGetShaderiv. With the wrong one GL reports an error, the length stays 0
    // and the log would look empty.
    return queryLogText(cx, argc, vp, "JSB_glGetProgramInfoLog", &glGetProgramiv, GL_INFO_LOG_LENGTH,
                        &glGetProgramInfoLog);
}

bool JSB_glGetShaderInfoLog(JSContext* cx, unsigned argc, JS::Value* vp) {
    return queryLogText(cx, argc, vp, "JSB_glGetShaderInfoLog", &glGetShaderiv, GL_INFO_LOG_LENGTH,
                        &glGetShaderInfoLog);
}

bool JSB_glGetShaderSource(JSContext* cx, unsigned argc, JS::Value* vp) {
    // The source goes the way of a log; just the name that asks for its length differs, and that
    // length counts the closing zero as well.
    return queryLogText(cx, argc, vp, "JSB_glGetShaderSource", &glGetShaderiv, GL_SHADER_SOURCE_LENGTH,
                        &glGetShaderSource);
}

bool JSB_glGetActiveAttrib(JSContext* cx, unsigned argc, JS::Value* vp) {
    return queryActive(cx, argc, vp, "JSB_glGetActiveAttrib", GL_ACTIVE_ATTRIBUTE_MAX_LENGTH,
                       &glGetActiveAttrib);
}

bool JSB_glGetActiveUniform(JSContext* cx, unsigned argc, JS::Value* vp) {
    return queryActive(cx, argc, vp, "JSB_glGetActiveUniform", GL_ACTIVE_UNIFORM_MAX_LENGTH,
                       &glGetActiveUniform);
}

bool JSB_glGetAttachedShaders(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glGetAttachedShaders";
    if (!queryCountIs(cx, argc, 1, function)) {
        return false;
    }
    GLuint program = 0;
    if (!jsb_gl_argument(cx, args[0], &program)) {
        return jsb_gl_fail(cx, function, kQueryBadArguments);
    }
    GLint counts[kQueryValues] = {};
    glGetProgramiv(program, GL_ATTACHED_SHADERS, counts);
    // Sized from GL's own count, so glGetAttachedShaders has room for each name. A zero or
    // negative count gives an empty vector.
    std::vector<GLuint> shaders(counts[0] > 0 ? static_cast<size_t>(counts[0]) : 0, 0);
    // An empty vector may have no storage to point at, so GL is not asked; the script then gets an
    // empty array.
    if (!shaders.empty()) {
        GLsizei written = 0;
        glGetAttachedShaders(program, static_cast<GLsizei>(shaders.size()), &written, shaders.data());
    }
    return queryNumberArray(cx, function, shaders, args.rval());
}

bool JSB_glGetTexParameterfv(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glGetTexParameterfv";
    if (!queryCountIs(cx, argc, 2, function, "JSB_glGetTexParameterfv: Invalid number of arguments")) {
        return false;
    }
    GLenum target = 0;
    GLenum name = 0;
    if (!jsb_gl_argument(cx, args[0], &target) || !jsb_gl_argument(cx, args[1], &name)) {
        return jsb_gl_fail(cx, function, "JSB_glGetTexParameterfv: Error processing arguments");
    }
    // Sixteen values although one is returned, because the script picks the name and
    // GL_TEXTURE_BORDER_COLOR, where GL knows it, writes four floats.
    GLfloat values[kQueryValues] = {};
    glGetTexParameterfv(target, name, values);
    // The engine keeps its value tags in NaN bit patterns, so a NaN with unusual bits coming from
    // GL could be read as some other kind of value. Making it the standard NaN first prevents
    // that.
    args.rval().setDouble(JS::CanonicalizeNaN(static_cast<double>(values[0])));
    return true;
}

// GL does not tell how many values a location holds, so the type is found first: the active
// uniforms are walked until one has the location asked for. Its type then decides the element
// count, whether integers or floats are read, and the kind of typed array returned.
bool JSB_glGetUniformfv(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glGetUniformfv";
    if (!queryCountIs(cx, argc, 2, function, "JSB_glGetUniformfv: Invalid number of arguments")) {
        return false;
    }
    GLuint program = 0;
    GLint location = 0;
    if (!jsb_gl_argument(cx, args[0], &program) || !jsb_gl_argument(cx, args[1], &location)) {
        return jsb_gl_fail(cx, function, "JSB_glGetUniformfv: Error processing arguments");
    }
    GLint active[kQueryValues] = {};
    GLint maxLengths[kQueryValues] = {};
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, active);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, maxLengths);
    // Holds the longest active name plus one byte, and at least one byte when GL reports no
    // length, so data() always points at a zero-ended text.
    std::vector<GLchar> name(static_cast<size_t>(maxLengths[0] > 0 ? maxLengths[0] : 0) + 1, '\0');
    // Stays at this value, which is no GL type, when no active uniform has the location.
    GLenum type = static_cast<GLenum>(-1);
    for (GLint index = 0; index < active[0]; ++index) {
        GLint size = 0;
        GLenum candidate = 0;
        GLsizei written = 0;
        // Clears the previous round's name. If GL wrote nothing this time, the old name would
        // otherwise be looked up again and could pair its location with the wrong type.
        name.assign(name.size(), '\0');
        glGetActiveUniform(program, static_cast<GLuint>(index), static_cast<GLsizei>(name.size()), &written,
                           &size, &candidate, name.data());
        if (glGetUniformLocation(program, name.data()) == location) {
            type = candidate;
            break;
        }
    }
    bool integer = false;
    const uint32_t count = gldata::uniformValueCount(type, &integer);
    // Stops before an array is made or a value is read; a type without a count has no known size
    // to copy.
    if (count == 0) {
        return jsb_gl_fail(cx, function, "JSB_glGetUniformfv: Uniform Type not supported");
    }
    // Every component, read into a buffer of the type's own size.
    JS::RootedObject array(cx, integer ? JS_NewInt32Array(cx, count) : JS_NewFloat32Array(cx, count));
    if (array == nullptr) {
        return false;
    }
    if (integer) {
        // The buffer is larger than the copy needs, so GL writes into local memory first and the
        // script's array receives only its own `count` values. With a count of 3 that is 12 of the
        // 64 bytes.
        GLint values[kQueryValues] = {};
        glGetUniformiv(program, location, values);
        bool shared = false;
        // The pointer fetched below leads into memory the garbage collector may move, so nothing
        // may allocate on the script heap between fetching it and the end of the copy.
        JS::AutoCheckCannotGC noGC;
        std::memcpy(JS_GetInt32ArrayData(array, &shared, noGC), values, count * sizeof(GLint));
    } else {
        // The float branch works like the integer one, but has to read with glGetUniformfv so that
        // the bits copied match a Float32Array.
        GLfloat values[kQueryValues] = {};
        glGetUniformfv(program, location, values);
        bool shared = false;
        JS::AutoCheckCannotGC noGC;
        std::memcpy(JS_GetFloat32ArrayData(array, &shared, noGC), values, count * sizeof(GLfloat));
    }
    args.rval().setObject(*array);
    return true;
}
