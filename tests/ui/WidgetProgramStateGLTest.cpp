/*
 * Compares the shader programs behind a widget's normal and gray looks with those in the program
 * cache: the normal look uses the position, texture and colour program without MVP, the gray one
 * ShaderUIGrayScale.
 */
#include <gtest/gtest.h>

#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLProgramState.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/ui/WidgetTestSupport.h"

namespace lark {
namespace {

class WidgetProgramStateGLTest : public test::DirectorGLTest {};

TEST_F(WidgetProgramStateGLTest, TheNormalAndGrayLooksUseTheirShaders) {
    test::NotingWidget* w = test::NotingWidget::create(nullptr, "W");
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgramState* normal = w->normalProgramState(nullptr);
    GLProgramState* gray = w->grayProgramState(nullptr);
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(gray, nullptr);
    EXPECT_EQ(normal->getGLProgram(),
              cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    EXPECT_EQ(gray->getGLProgram(), cache->getGLProgram("ShaderUIGrayScale"));
    // The two checks above would also pass if the cache gave one and the same program for both
    // names.
    EXPECT_NE(normal->getGLProgram(), gray->getGLProgram());
}

}  // namespace
}  // namespace lark
