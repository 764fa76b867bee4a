/*
 * Prints 2, the macro's doubling of 1, beside a small class template.
 */
#include <cstdio>
#define TWICE(x) ((x) * 2)
namespace n {
template <typename T> class A {
public:
    T get() const { return t_; }  // comment
private:
    T t_{};
};
} // namespace n
int main() { auto s = R"raw(a)raw"; std::printf("%d\n", TWICE(1)); return 0; }
