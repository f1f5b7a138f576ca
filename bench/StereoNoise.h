#pragma once

#include <random>
#include <vector>

namespace vorn::bench
{

// The same seeded stereo noise for every reverb benchmark, so figures compare like with like.
struct StereoNoise
{
    explicit StereoNoise (int length)
        : left ((size_t) length), right ((size_t) length)
    {
        std::mt19937 gen (42);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        for (int i = 0; i < length; ++i)
        {
            left[(size_t) i] = dist (gen);
            right[(size_t) i] = dist (gen);
        }
    }

    std::vector<float> left, right;
};

} // namespace vorn::bench
