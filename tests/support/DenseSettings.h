#pragma once

#include "engine/ParamTable.h"

namespace vorn::test
{

// The dense settings of the real-time tests and the benchmarks: drops as many, as long and as
// varied as the rows allow, drawn from every loaded thread.
inline tessiva::ParamValues withDenseDrops (tessiva::ParamValues v)
{
    namespace row = tessiva::row;
    v[row::density] = 120.0f;
    v[row::size] = 2000.0f;
    v[row::scatter] = 24.0f;
    v[row::reverse] = 0.5f;
    v[row::weave] = 1.0f;
    return v;
}

} // namespace vorn::test
