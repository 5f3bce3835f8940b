// The 3-D rows scripts call most, through the compiled-code gate, against the renderer call or
// matrix product they end in.
//
// Vertex: 100,000 calls of the "d3d_vertex_normal_texture_colour" row (a triangle list, no GL
// context: batches are counted and dropped) through QXKSC_CallLegacyFunction, against 100,000
// GR_3D_Vertex_N_Texture_Color calls with the same values. Expect a small multiple: the gate
// copies ten arguments and the row reads each through its typed reader.
//
// Multiply: "matrix_multiply" through the gate (two 16-value arrays read, a new 16-value array
// made) against qxMatrix::Multiply of the same floats. Expect a large multiple: the product is 64
// multiplications, the row reads 32 values and allocates its result. The collector is off, so
// each call's result array stays allocated: the iteration count is fixed.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/BenchWorld.h"

#include <cstdio>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Code/Function.h"
#include "Files/Code/QXKSC.h"
#include "Files/Function/Function_3D.h"
#include "Files/Graphics/Graphics_3D_Primitive.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/Instance/Array.h"
#include "Platform/Matrix.h"

namespace
{
constexpr int32_t kVertices = 100000;

int Row(const char* name)
{
    if (Function_Find(name) < 0)
    {
        g_isTarn = false;
        Init3DFunctions();
    }
    return Function_Find(name);
}

void OpenWithoutContext()
{
    static bool started = false;
    if (!started) BenchWorld_Start();
    started = true;
    GL_SetContextCurrent(false);
    Graphics_SetDeviceSize(0, 0);
    GR_D3D_Init(nullptr, 640, 480, 0);
}

void Vertex_Row(benchmark::State& state)
{
    OpenWithoutContext();
    const int id = Row("d3d_vertex_normal_texture_colour");
    std::vector<QXRValue> values(10);
    QXRValue* pointers[10];
    for (int i = 0; i < 10; ++i)
    {
        values[size_t(i)].kind = VALUE_REAL;
        pointers[i] = &values[size_t(i)];
    }
    QXRValue result;
    for (auto _ : state)
    {
        GR_3D_Primitive_Begin(ePrim_TriangleList, -1);
        for (int32_t i = 0; i < kVertices; ++i)
        {
            const float x = float(i % 640), y = float((i / 640) % 480);
            const double row[10] = {x, y, 0, 0, 0, -1, x / 640, y / 480, 0x0000FF, 1.0};
            for (int a = 0; a < 10; ++a)
                values[size_t(a)].val = row[a];
            QXKSC_CallLegacyFunction(nullptr, nullptr, result, 10, id, pointers);
        }
        GR_3D_Primitive_End();
        Graphics::Flush();
    }
}

void Vertex_Direct(benchmark::State& state)
{
    OpenWithoutContext();
    for (auto _ : state)
    {
        GR_3D_Primitive_Begin(ePrim_TriangleList, -1);
        for (int32_t i = 0; i < kVertices; ++i)
        {
            const float x = float(i % 640), y = float((i / 640) % 480);
            GR_3D_Vertex_N_Texture_Color(x, y, 0, 0, 0, -1, x / 640, y / 480, 0x0000FF, 1.0f);
        }
        GR_3D_Primitive_End();
        Graphics::Flush();
    }
}

// A 16-value array of reals from `first` on.
QXRValue MatrixValue(double first)
{
    QXRValue value;
    value.pArray = ARRAY_RefAlloc();
    value.kind = VALUE_ARRAY;
    Array_SetLength(value.pArray, 16);
    for (int i = 0; i < 16; ++i)
        Array_GetEntry(value.pArray, i)->val = first + i * 0.25;
    return value;
}

void Multiply_Row(benchmark::State& state)
{
    OpenWithoutContext();
    const int id = Row("matrix_multiply");
    QXRValue a = MatrixValue(1), b = MatrixValue(-3);
    QXRValue* pointers[2] = {&a, &b};
    QXRValue result;
    for (auto _ : state)
    {
        QXKSC_CallLegacyFunction(nullptr, nullptr, result, 2, id, pointers);
        benchmark::DoNotOptimize(result.pArray);
    }
}

void Multiply_Direct(benchmark::State& state)
{
    qxMatrix a, b, out;
    for (int i = 0; i < 16; ++i)
    {
        a.m[i] = float(1 + i * 0.25);
        b.m[i] = float(-3 + i * 0.25);
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        qxMatrix::Multiply(out, a, b);
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(Vertex_Direct)->Unit(benchmark::kMicrosecond);
BENCHMARK(Vertex_Row)->Unit(benchmark::kMicrosecond);
BENCHMARK(Multiply_Direct)->Iterations(200000);
BENCHMARK(Multiply_Row)->Iterations(200000);
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    std::printf("\n100,000 d3d_vertex_normal_texture_colour rows   %.2f x GR_3D_Vertex_N_Texture_Color\n",
                reporter.Ratio("Vertex_Row", "Vertex_Direct"));
    std::printf("matrix_multiply row                             %.2f x qxMatrix::Multiply\n",
                reporter.Ratio("Multiply_Row/iterations:200000", "Multiply_Direct/iterations:200000"));
    return 0;
}
