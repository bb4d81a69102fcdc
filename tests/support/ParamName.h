#pragma once
// Readable, stable names for parameterised tests: the parameter as its printer
// writes it (operator<< or PrintTo beside the case type), with every run of
// characters other than letters and digits turned into one '_' ("-1" reads
// "minus1"). A case type without a printer would be named by its raw bytes:
// give it one. Two cases that print alike get their index appended.
//
//   INSTANTIATE_TEST_SUITE_P(Table, FooTest, ::testing::Values(...), test::ParamName());
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <type_traits>

namespace test {

inline std::string NamePart(std::string_view text) {
  std::string out;
  bool gap = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
      if (!out.empty()) out.push_back('_');
      out += "minus";
      gap = false;
      continue;
    }
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!keep) {
      gap = !out.empty();
      continue;
    }
    if (gap) out.push_back('_');
    gap = false;
    out.push_back(c);
  }
  return out.empty() ? "empty" : out;
}

struct ParamName {
  template <typename T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    std::string name;
    if constexpr (std::is_convertible_v<T, std::string_view>) {
      name = NamePart(std::string_view(info.param));
    } else {
      name = NamePart(::testing::PrintToString(info.param));
    }
    // The cases of one instantiation are named in a row, from index 0.
    static std::set<std::string> seen;
    if (info.index == 0) seen.clear();
    if (!seen.insert(name).second) name += "_" + std::to_string(info.index);
    seen.insert(name);
    return name;
  }
};

}  // namespace test
