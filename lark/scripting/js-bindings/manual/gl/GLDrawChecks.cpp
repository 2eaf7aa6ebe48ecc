/*
 * Checks what a script's draw would read against the GL state of the moment, and keeps a copy of
 * the index data scripts upload. ScriptIndexBuffers follows buffers by name as they are created,
 * filled, changed and deleted, and highestIndex scans the copy for the largest index.
 * vertexArraysHold takes a highest vertex and checks the enabled arrays behind the current
 * program's active attributes. replaced and changed find their buffer through the current binding,
 * so they must run after the GL upload while that buffer is still bound.
 */
#include "lark/scripting/js-bindings/manual/gl/GLDrawChecks.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/scripting/js-bindings/manual/gl/GLDataSizes.h"

namespace gldata {

namespace {

GLint glIntegerOf(GLenum name) {
    // A query that fails leaves the value alone, so it reads as 0, the name GL uses for no buffer
    // and no program.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Locations an attribute of the type takes: a matrix takes one a column.
GLint locationsOf(GLenum type) {
    switch (type) {
        case GL_FLOAT_MAT2:
            return 2;
        case GL_FLOAT_MAT3:
            return 3;
        case GL_FLOAT_MAT4:
            return 4;
        default:
            return 1;
    }
}

// The size of a buffer, read through the array target (whose binding is
// no vertex-array object's state) and put back as it was.
GLint bufferBytes(GLuint buffer) {
    const GLint bound = glIntegerOf(GL_ARRAY_BUFFER_BINDING);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // A failed size query counts as an empty buffer, which makes arrayHolds refuse the draw.
    GLint bytes = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
    return bytes;
}

bool arrayHolds(GLuint index, uint32_t lastVertex, const char* attribute, const char* function) {
    GLint enabled = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    // A disabled array is not read: GL feeds the attribute one constant value for all vertices.
    if (enabled == 0) {
        return true;
    }
    GLint buffer = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    // Without a buffer the attribute's pointer is a plain memory address, and GL cannot tell how
    // much lies behind it.
    if (buffer == 0) {
        lark::log("%s: the attribute %s reads an array outside any buffer; the draw is refused", function,
                  attribute);
        return false;
    }
    GLint size = 0;
    GLint type = 0;
    GLint stride = 0;
    void* offset = nullptr;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
    // A negative size is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    const uint64_t element =
        static_cast<uint64_t>(std::max(size, 0)) * componentBytes(static_cast<GLenum>(type));
    // A stride of 0 means tightly packed to GL, so the step is then one element.
    const uint64_t step = stride > 0 ? static_cast<uint64_t>(stride) : element;
    // The last vertex needs its own element, not a full stride. Three floats (element 12) at
    // offset 8 with stride 20 and lastVertex 3 need 8 + 3 * 20 + 12 = 80 bytes. The product is
    // taken in 64 bits so that it does not wrap at 32.
    const uint64_t needed = reinterpret_cast<uintptr_t>(offset) + uint64_t(lastVertex) * step + element;
    const GLint bytes = bufferBytes(static_cast<GLuint>(buffer));
    if (needed > static_cast<uint64_t>(std::max(bytes, 0))) {
        lark::log(
            "%s: the attribute %s would read %llu bytes of a buffer of %d (vertex %u); the draw is refused",
            function, attribute, static_cast<unsigned long long>(needed), bytes, lastVertex);
        return false;
    }
    return true;
}

}  // namespace

ScriptIndexBuffers& ScriptIndexBuffers::shared() {
    static ScriptIndexBuffers buffers;
    return buffers;
}

void ScriptIndexBuffers::created(GLuint name) {
    // 0 stands for no buffer, so an entry for it would make an empty binding look like a script's
    // buffer. A name created again starts afresh, with its contents unknown.
    if (name != 0) {
        _buffers[name] = Indices();
    }
}

void ScriptIndexBuffers::deleted(GLuint name) {
    // GL may hand a deleted name out again, so the old indices must not stay under it. Erasing a
    // name that is not in the map does nothing.
    _buffers.erase(name);
}

// Null for another target, for no bound buffer and for a buffer not entered through created(). The
// pointer leads into the map and holds until that entry is erased.
ScriptIndexBuffers::Indices* ScriptIndexBuffers::boundTo(GLenum target) {
    GLenum binding = 0;
    if (target == GL_ARRAY_BUFFER) {
        binding = GL_ARRAY_BUFFER_BINDING;
    } else if (target == GL_ELEMENT_ARRAY_BUFFER) {
        binding = GL_ELEMENT_ARRAY_BUFFER_BINDING;
    } else {
        return nullptr;
    }
    auto found = _buffers.find(static_cast<GLuint>(glIntegerOf(binding)));
    return found != _buffers.end() ? &found->second : nullptr;
}

void ScriptIndexBuffers::replaced(GLenum target, const void* data, std::size_t size) {
    Indices* indices = boundTo(target);
    if (indices == nullptr) {
        return;
    }
    GLint stored = 0;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &stored);
    // Known only when GL took the whole of it.
    indices->known = target == GL_ELEMENT_ARRAY_BUFFER && data != nullptr && stored >= 0 &&
                     static_cast<std::size_t>(stored) == size;
    // Keeps the rule the other methods rely on: while `known` is true, `bytes` mirrors the whole
    // store; otherwise it is empty.
    if (indices->known) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        indices->bytes.assign(bytes, bytes + size);
    } else {
        indices->bytes.clear();
    }
}

void ScriptIndexBuffers::changed(GLenum target, std::size_t offset, const void* data, std::size_t size) {
    Indices* indices = boundTo(target);
    if (indices == nullptr || !indices->known) {
        return;
    }
    // A write through the array target drops the copy instead of patching it. The buffer stays
    // unknown until a full upload through the element target.
    if (target != GL_ELEMENT_ARRAY_BUFFER) {
        indices->known = false;
        indices->bytes.clear();
        return;
    }
    // GL refuses a range past the store's end and changes nothing.
    if (offset <= indices->bytes.size() && size <= indices->bytes.size() - offset && size > 0) {
        // The range test subtracts the offset only once it is known not to exceed the size, so
        // nothing wraps. In a 12-byte store, 4 bytes at offset 8 are copied and 5 bytes there are
        // ignored.
        std::memcpy(indices->bytes.data() + offset, data, size);
    }
}

// Scans the copy because ES 2.0 has no call to read a buffer back, at a cost that grows with
// `count`. `highest` is written only on success, and is 0 when `count` is 0.
bool ScriptIndexBuffers::highestIndex(GLenum type, std::size_t offset, GLsizei count, const char* function,
                                      uint32_t* highest) const {
    const auto found = _buffers.find(static_cast<GLuint>(glIntegerOf(GL_ELEMENT_ARRAY_BUFFER_BINDING)));
    if (found == _buffers.end() || !found->second.known) {
        lark::log(
            "%s: the indices lie in a buffer whose contents the script did not upload; the draw is refused",
            function);
        return false;
    }
    const std::vector<uint8_t>& bytes = found->second.bytes;
    const uint32_t size = indexBytes(type);
    // Six GL_UNSIGNED_SHORT indices from byte 4 end at 4 + 6 * 2 = 16, so a 16-byte buffer passes
    // and a 15-byte one is refused.
    const uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(std::max(count, 0)) * size;
    // An unknown type has size 0 and must stop here, since the loop below would never advance.
    if (size == 0 || end > bytes.size()) {
        lark::log(
            "%s: %d indices from byte %zu pass the end of their buffer of %zu bytes; the draw is refused",
            function, count, offset, bytes.size());
        return false;
    }
    uint32_t most = 0;
    for (uint64_t at = offset; at < end; at += size) {
        uint32_t index = 0;
        if (size == 1) {
            index = bytes[at];
        } else if (size == 2) {
            uint16_t value = 0;
            // Copied byte by byte because `offset` need not be a multiple of the index size, and a
            // direct 16-bit read could be misaligned.
            std::memcpy(&value, bytes.data() + at, sizeof value);
            index = value;
        } else {
            std::memcpy(&index, bytes.data() + at, sizeof index);
        }
        most = std::max(most, index);
    }
    *highest = most;
    return true;
}

bool vertexArraysHold(uint32_t lastVertex, const char* function) {
    const GLint program = glIntegerOf(GL_CURRENT_PROGRAM);
    if (program == 0) {
        return true;
    }
    GLint attributes = 0;
    GLint longest = 0;
    glGetProgramiv(static_cast<GLuint>(program), GL_ACTIVE_ATTRIBUTES, &attributes);
    glGetProgramiv(static_cast<GLuint>(program), GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &longest);
    // The extra byte keeps the vector from being empty even when `longest` is 0, so name.data() is
    // a terminated string in that case too.
    std::vector<char> name(static_cast<std::size_t>(std::max(longest, 0)) + 1, '\0');
    for (GLint i = 0; i < attributes; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(static_cast<GLuint>(program), static_cast<GLuint>(i),
                          static_cast<GLsizei>(name.size()), &length, &size, &type, name.data());
        const GLint location = glGetAttribLocation(static_cast<GLuint>(program), name.data());
        // An active attribute without a location, such as a built-in, has no array to check.
        if (location < 0) {
            continue;
        }
        // A matrix's columns sit at consecutive locations, each with its own array: a
        // GL_FLOAT_MAT3 at location 2 is checked at 2, 3 and 4.
        for (GLint column = 0; column < locationsOf(type); ++column) {
            if (!arrayHolds(static_cast<GLuint>(location + column), lastVertex, name.data(), function)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace gldata
