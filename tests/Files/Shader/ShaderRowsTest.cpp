// The shader family registers its rows in the golden order.
#include "Files/Code/Function.h"
#include "Files/Function/Function_Shader.h"
#include "support/GoldenRows.h"

TEST(ShaderRows, RegisterInTheGoldenOrder)
{
    FINALIZE_Code_Function();
    InitShaderFunctions();
    EXPECT_EQ(RegisteredRows(0, false), GoldenLines("tests/Files/Shader/ShaderFunctionRows.golden"));
    FINALIZE_Code_Function();
}
