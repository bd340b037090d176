#pragma once
// The value below which the share `p` of the figures lie (0.5: the median).

#include <algorithm>
#include <vector>

inline double percentil(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}
