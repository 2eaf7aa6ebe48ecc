// A journal of the GL calls the engine makes through gl::calls, so that
// tests can check which calls were made and how many.
#pragma once

#include <GLES2/gl2.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "lark/gl/GLCalls.h"

namespace lark {
namespace test {

// Journals every call made through gl::calls while alive (one entry per
// call, e.g. "glBindTexture(0x0DE1, 5)") and forwards it to the driver.
class GLCallJournal {
public:
    // Copies the whole call table into _saved before any entry is replaced, so each replacement
    // has the earlier function to forward to. Table entries not assigned below stay as they were
    // and leave no trace in the journal. Only one journal may be alive at a time, because active()
    // is a single slot.
    GLCallJournal() : _saved(gl::calls) {
        // The replacements capture nothing and find the journal through active(), so it is set
        // before they are installed.
        active() = this;
        GLCalls& t = gl::calls;
        t.useProgram = [](GLuint p) {
            note("glUseProgram(%u)", p);
            // Forwards through _saved, not gl::calls, which by now holds this same function and
            // would call itself without end. The entry is noted first, here and in the other
            // replacements.
            active()->_saved.useProgram(p);
        };
        t.deleteProgram = [](GLuint p) {
            note("glDeleteProgram(%u)", p);
            active()->_saved.deleteProgram(p);
        };
        t.activeTexture = [](GLenum u) {
            // GL enums are written as at least four upper-case hex digits and object names in
            // decimal: GL_TEXTURE0 gives "glActiveTexture(0x84C0)".
            note("glActiveTexture(0x%04X)", u);
            active()->_saved.activeTexture(u);
        };
        t.bindTexture = [](GLenum target, GLuint name) {
            note("glBindTexture(0x%04X, %u)", target, name);
            active()->_saved.bindTexture(target, name);
        };
        t.deleteTextures = [](GLsizei n, const GLuint* names) {
            // Only the count and the first name are kept: deleting 7, 8 and 9 gives
            // "glDeleteTextures(3, 7)". With n at 0 the array is not read and the name shows as 0.
            note("glDeleteTextures(%d, %u)", n, n > 0 ? names[0] : 0u);
            active()->_saved.deleteTextures(n, names);
        };
        t.enable = [](GLenum cap) {
            note("glEnable(0x%04X)", cap);
            active()->_saved.enable(cap);
        };
        t.disable = [](GLenum cap) {
            note("glDisable(0x%04X)", cap);
            active()->_saved.disable(cap);
        };
        t.blendFunc = [](GLenum s, GLenum d) {
            note("glBlendFunc(0x%04X, 0x%04X)", s, d);
            active()->_saved.blendFunc(s, d);
        };
        t.bindVertexArray = [](GLuint a) {
            // The entry carries the OES suffix, so count() needs "glBindVertexArrayOES"; without
            // the suffix it finds nothing.
            note("glBindVertexArrayOES(%u)", a);
            active()->_saved.bindVertexArray(a);
        };
        t.enableVertexAttribArray = [](GLuint i) {
            note("glEnableVertexAttribArray(%u)", i);
            active()->_saved.enableVertexAttribArray(i);
        };
        t.disableVertexAttribArray = [](GLuint i) {
            note("glDisableVertexAttribArray(%u)", i);
            active()->_saved.disableVertexAttribArray(i);
        };
        t.bindBuffer = [](GLenum target, GLuint b) {
            note("glBindBuffer(0x%04X, %u)", target, b);
            active()->_saved.bindBuffer(target, b);
        };
        t.vertexAttribPointer = [](GLuint i, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   const void* pointer) {
            // The pointer is written as a decimal number, because with a buffer bound it is a byte
            // offset: an offset of 12 ends the entry with ", 12)".
            note("glVertexAttribPointer(%u, %d, 0x%04X, %u, %d, %zu)", i, size, type, normalized, stride,
                 reinterpret_cast<size_t>(pointer));
            active()->_saved.vertexAttribPointer(i, size, type, normalized, stride, pointer);
        };
        t.drawArrays = [](GLenum mode, GLint first, GLsizei count) {
            note("glDrawArrays(0x%04X, %d, %d)", mode, first, count);
            active()->_saved.drawArrays(mode, first, count);
        };
        t.drawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
            note("glDrawElements(0x%04X, %d, 0x%04X, %zu)", mode, count, type,
                 reinterpret_cast<size_t>(indices));
            active()->_saved.drawElements(mode, count, type, indices);
        };
        t.uniform1i = [](GLint l, GLint a) {
            // The value is noted as well as the location; the other uniform entries leave the
            // values out.
            note("glUniform1i(%d, %d)", l, a);
            active()->_saved.uniform1i(l, a);
        };
        t.uniform2i = [](GLint l, GLint a, GLint b) {
            // Only the location is noted, so two calls that set different values at one location
            // give equal entries.
            note("glUniform2i(%d)", l);
            active()->_saved.uniform2i(l, a, b);
        };
        t.uniform3i = [](GLint l, GLint a, GLint b, GLint c) {
            note("glUniform3i(%d)", l);
            active()->_saved.uniform3i(l, a, b, c);
        };
        t.uniform4i = [](GLint l, GLint a, GLint b, GLint c, GLint d) {
            note("glUniform4i(%d)", l);
            active()->_saved.uniform4i(l, a, b, c, d);
        };
        t.uniform1f = [](GLint l, GLfloat a) {
            note("glUniform1f(%d)", l);
            active()->_saved.uniform1f(l, a);
        };
        t.uniform2f = [](GLint l, GLfloat a, GLfloat b) {
            note("glUniform2f(%d)", l);
            active()->_saved.uniform2f(l, a, b);
        };
        t.uniform3f = [](GLint l, GLfloat a, GLfloat b, GLfloat c) {
            note("glUniform3f(%d)", l);
            active()->_saved.uniform3f(l, a, b, c);
        };
        t.uniform4f = [](GLint l, GLfloat a, GLfloat b, GLfloat c, GLfloat d) {
            note("glUniform4f(%d)", l);
            active()->_saved.uniform4f(l, a, b, c, d);
        };
        t.uniform1fv = [](GLint l, GLsizei n, const GLfloat* v) {
            // n counts array elements, not floats, here and in the vector calls below: uniform4fv
            // with n = 2 reads 8 floats.
            note("glUniform1fv(%d, %d)", l, n);
            active()->_saved.uniform1fv(l, n, v);
        };
        t.uniform2fv = [](GLint l, GLsizei n, const GLfloat* v) {
            note("glUniform2fv(%d, %d)", l, n);
            active()->_saved.uniform2fv(l, n, v);
        };
        t.uniform3fv = [](GLint l, GLsizei n, const GLfloat* v) {
            note("glUniform3fv(%d, %d)", l, n);
            active()->_saved.uniform3fv(l, n, v);
        };
        t.uniform4fv = [](GLint l, GLsizei n, const GLfloat* v) {
            note("glUniform4fv(%d, %d)", l, n);
            active()->_saved.uniform4fv(l, n, v);
        };
        t.uniformMatrix2fv = [](GLint l, GLsizei n, GLboolean tr, const GLfloat* v) {
            // n counts matrices; the transpose flag is forwarded but does not show in the entry.
            note("glUniformMatrix2fv(%d, %d)", l, n);
            active()->_saved.uniformMatrix2fv(l, n, tr, v);
        };
        t.uniformMatrix3fv = [](GLint l, GLsizei n, GLboolean tr, const GLfloat* v) {
            note("glUniformMatrix3fv(%d, %d)", l, n);
            active()->_saved.uniformMatrix3fv(l, n, tr, v);
        };
        t.uniformMatrix4fv = [](GLint l, GLsizei n, GLboolean tr, const GLfloat* v) {
            note("glUniformMatrix4fv(%d, %d)", l, n);
            active()->_saved.uniformMatrix4fv(l, n, tr, v);
        };
    }

    // Puts the table back before clearing active(), since a replacement called with no active
    // journal would dereference null. The whole table is restored, so any other change made to it
    // during the journal's life is undone too.
    ~GLCallJournal() {
        gl::calls = _saved;
        active() = nullptr;
    }

    // A copy's destructor would also restore the table and clear active(), ending the journalling
    // while the first object was still alive.
    GLCallJournal(const GLCallJournal&) = delete;
    GLCallJournal& operator=(const GLCallJournal&) = delete;

    // Entries whose text starts with the function name ("glBindTexture").
    size_t count(const std::string& function) const {
        size_t n = 0;
        for (const std::string& entry : entries) {
            // Compares one character more than the name, so the bracket must follow it:
            // "glUniform1f" does not match "glUniform1fv(2, 1)".
            if (entry.compare(0, function.size() + 1, function + "(") == 0) {
                ++n;
            }
        }
        return n;
    }

    // Drops the entries but keeps journalling, so a test can discard its set-up calls and count
    // only what follows.
    void clear() { entries.clear(); }

    // In call order, and growing until clear().
    std::vector<std::string> entries;

private:
    // Returns a reference to the pointer so that the constructor and destructor can assign it. The
    // static local in an inline member gives every source file of the binary the same slot.
    static GLCallJournal*& active() {
        static GLCallJournal* journal = nullptr;
        return journal;
    }

    // The attribute lets the compiler check the arguments against the format. Needs a live
    // journal, and takes no lock, so journalled calls must not run on two threads at once.
    static void note(const char* format, ...) __attribute__((format(printf, 1, 2))) {
        char text[160];
        va_list args;
        va_start(args, format);
        // Text beyond 159 characters is cut off; the last byte is kept for the terminator.
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        active()->entries.push_back(text);
    }

    // A copy rather than a reference, since gl::calls itself is overwritten.
    GLCalls _saved;
};

}  // namespace test
}  // namespace lark
