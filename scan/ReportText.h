#pragma once

#include <string_view>

// The report's own words, shared by its writer and by anything that shows them.
namespace banksift::ReportText {

inline constexpr std::string_view UnusedTitle = "Unused Banks";
inline constexpr std::string_view NoneUnusedTitle = "No Unused Banks";
inline constexpr std::string_view NoneUnused = "No unused banks detected";
inline constexpr std::string_view UnusedHeading = "Unused banks detected:";
inline constexpr std::string_view UsedHeading = "Used banks:";
inline constexpr std::string_view LineBreak = "\r\n";

} // namespace banksift::ReportText
