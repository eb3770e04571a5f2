#pragma once
// The range an enum type's stored numbers must lie in, declared beside the enum where it has one:
//
//     template <>
//     struct StoredEnumRange<IncludeMethod> { static constexpr int kMin = 0, kMax = 2; };
//
// A settings reader refuses a number outside it (SettingsReader); a type without one is not checked.

namespace projects {

template <class Enum>
struct StoredEnumRange;

template <class Enum>
concept HasStoredRange = requires {
    StoredEnumRange<Enum>::kMin;
    StoredEnumRange<Enum>::kMax;
};

}  // namespace projects
