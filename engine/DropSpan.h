#pragma once

// One drop's span for the drop renderer's vector paths: what EngineRender.cpp hands a kernel
// compiled for a wider instruction set in a file of its own.

namespace vorn::tessiva
{

struct DropSpan
{
    const float* left;
    const float* right;     // == left for a mono source
    int frames;
    bool stereo;
    double readPos;         // wrapped into 0..frames
    double step;
    int age;
    float scale;            // window entries per sample
    const float* table;     // the window, Engine::kWindowSize + 1 entries
    const float* level;
    float gainLeft, gainRight;
    float* busL;
    float* busR;
    int from, count;
};

// The drop renderer's arithmetic sixteen samples at a time with AVX-512, in the scalar loop's
// order (so the scalar loop's bits). Only where the vector level reaches AVX-512 (the CPU has it)
// and for spans whose taps all lie inside 0..frames-1; returns false, having changed nothing,
// otherwise.
bool renderDropSpanAvx512 (DropSpan& span) noexcept;

} // namespace vorn::tessiva
