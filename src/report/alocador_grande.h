#pragma once
// An allocator for the large, short-lived arrays of a long listing's conversion. A block of a
// few megabytes or more is mapped on its own, aligned to 2 MB and offered to the kernel for huge
// pages: filling it then takes a page fault every 2 MB rather than every 4 kB, and on a virtual
// machine each fault is dear. Smaller blocks come from the ordinary heap.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

template <typename T>
class AlocadorGrande {
public:
    using value_type = T;

    AlocadorGrande() = default;
    template <typename U>
    AlocadorGrande(const AlocadorGrande<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T) - Bloco)
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < Limiar)
            return static_cast<T *>(::operator new(bytes));
        const std::size_t tamanho = arredonda(bytes);
        void *p = mmap(nullptr, tamanho + Bloco, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        // What lies before the 2 MB boundary and after the block goes back at once.
        const auto inicio = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t alinhado = (inicio + Bloco - 1) & ~std::uintptr_t(Bloco - 1);
        if (alinhado > inicio)
            munmap(p, alinhado - inicio);
        const std::uintptr_t fim = inicio + tamanho + Bloco;
        if (fim > alinhado + tamanho)
            munmap(reinterpret_cast<void *>(alinhado + tamanho), fim - (alinhado + tamanho));
        madvise(reinterpret_cast<void *>(alinhado), tamanho, MADV_HUGEPAGE); // a hint: refused, 4 kB pages
        return reinterpret_cast<T *>(alinhado);
    }

    void deallocate(T *p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < Limiar)
            ::operator delete(p);
        else
            munmap(p, arredonda(bytes));
    }

    friend bool operator==(const AlocadorGrande &, const AlocadorGrande &) { return true; }

private:
    static constexpr std::size_t Bloco = std::size_t(2) << 20;
    static constexpr std::size_t Limiar = std::size_t(4) << 20;
    static constexpr std::size_t arredonda(std::size_t b) { return (b + Bloco - 1) & ~(Bloco - 1); }
};
