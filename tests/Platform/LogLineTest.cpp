#include "lumora/Platform/Linux/Host/LogLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "tests/Support/TestFiles.h"

namespace lumora::testing {
namespace {

constexpr LogLineKind developer = LogLineKind::developer;
constexpr LogLineKind trace = LogLineKind::trace;

/// Every line of the library's sources that is put together with a value. What can only be the library's own
/// words, a path, a number, a campaign's id or the reason of a failure is for developers; whatever people,
/// the host's records or a secret may stand in is not.
// clang-format off
const std::map<std::string, LogLineKind> composedLines = {
    {"LumoraSDK-", developer},  // A reason: the service's, the network's, the store's, the scheduler's.
    {"LumoraSDK-{}", developer},
    {"LumoraSDK- Dropping campaign {} due to {} have nil or bad value", developer},
    {"LumoraSDK- Successfully register this device as a developer test device/{}\\n", trace},
    {"LumoraSDK-Actin name should be a valid string. Failed to report action {}.", developer},  // Empty or absent.
    {"LumoraSDK-Another process holds the database {} and this one ends, changes lost: {}", developer},
    {"LumoraSDK-Another process holds the database {} for too long, changes lost: 1", developer},
    {"LumoraSDK-Could not delete file : {}", developer},
    {"LumoraSDK-Could not delete file : {} ", developer},
    {"LumoraSDK-Current UUID is : {} ", trace},
    {"LumoraSDK-Deep link host not matched expected {}, got {}", trace},
    {"LumoraSDK-Dowloaded resource from: {} of size : {:.2f} KB", developer},
    {"LumoraSDK-Dowloading failed for resource : {}", developer},
    {"LumoraSDK-Dowloading resource from: {}", developer},
    {"LumoraSDK-Failed to launch action:{}", trace},
    {"LumoraSDK-Failed to register this device as a developer test device/{}\\n", trace},
    {"LumoraSDK-Log lines lost before this one, nobody took them: ", developer},
    {"LumoraSDK-Memory ran out, a call is lost: {}", developer},  // The name of the operation.
    {"LumoraSDK-Received invalid push notification from Lumora- {}", trace},
    {"LumoraSDK-Sent events that cannot be deleted: {} ({})", developer},
    {"LumoraSDK-Session threshold exceeded, unable to start this session {}.", trace},
    {"LumoraSDK-Session {} already started.", trace},
    {"LumoraSDK-Successfully removed : {}", developer},
    {"LumoraSDK-Tarrow ID is an empty string.{}", developer},
    {"LumoraSDK-The database {} cannot be used: {}", developer},
    {"LumoraSDK-The database {} is corrupt ({}): it is kept as {}, events carried over: {}", developer},
    {"LumoraSDK-The file ", developer},
    {"LumoraSDK-The erasure that an earlier run began is {}.", developer},
    {"LumoraSDK-The file {} cannot be erased: {}", developer},
    {"LumoraSDK-The observer has thrown an exception: {}", developer},
    {"LumoraSDK-The process ends before its last calls were carried out, changes lost: {}", developer},
    {"LumoraSDK-The shutdown took longer than the {} ms that it was given, its rest goes on.", developer},
    {"LumoraSDK-v.{} initialized successfully.", developer},
    {"LumoraSDK-{} error encoding api data: {}", developer},
    {"LumoraSDK-{} exception encoding api data: {}", developer},
    {"LumoraSDK-{} session not started.", trace},
    {"LumoraSDK-{} was called by a task of the library itself, which cannot wait.", developer},
    {"LumoraSDK-{} warning: property keys should be strings. got: {}. coercing to: {}", trace},
    {"LumoraSDK-{} warning: property values should be valid json types. got: {}. coercing to: {}", trace}};
// clang-format on

/// The text of the literals that stand together at the position, which is moved behind them.
std::string literalsAt(const std::string& source, std::size_t& position) {
  std::string text;
  while (source[position] == '"') {
    const auto begin = ++position;
    while (source[position] != '"') position += source[position] == '\\' ? 2 : 1;
    text += source.substr(begin, position - begin);
    position = source.find_first_not_of(" \n", position + 1);
  }
  return text;
}

struct SourceLines {
  std::set<std::string> composed;
  std::set<std::string> fixed;
};

SourceLines developerLinesOfTheSources() {
  SourceLines lines;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(LUMORA_SOURCE_FOLDER)) {
    if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
    if (entry.path().filename() == "LogLine.cpp") continue;
    const std::string source = readFile(entry.path());
    for (std::size_t at = 0; (at = source.find("\"LumoraSDK-", at)) != std::string::npos;) {
      const std::string before = source.substr(0, at);
      const bool isComment = before.find("//", before.rfind('\n')) != std::string::npos;
      const std::string line = literalsAt(source, at);
      if (isComment) continue;
      const bool isConcatenated = before.ends_with("std::string(") || source[at] == '+';
      (isConcatenated || line.find('{') != std::string::npos ? lines.composed : lines.fixed).insert(line);
    }
  }
  return lines;
}

/// The line with something in the place of each value, and behind it.
std::string example(std::string line) {
  for (std::size_t at = 0; (at = line.find('{', at)) != std::string::npos;) {
    line.replace(at, line.find('}', at) + 1 - at, "a value");
  }
  return line + "/a/path";
}

TEST(LogLineTest, EveryLineOfTheSourcesIsKnownAndToldApart) {
  const SourceLines lines = developerLinesOfTheSources();
  EXPECT_GT(lines.fixed.size(), 40U);
  for (const auto& line : lines.fixed) EXPECT_EQ(kindOfLogLine(line), developer) << line;
  for (const auto& line : lines.composed) {
    EXPECT_TRUE(composedLines.contains(line)) << "May people's data stand in it? " << line;
  }
  for (const auto& [line, kind] : composedLines) {
    EXPECT_TRUE(lines.composed.contains(line)) << "no longer in the sources: " << line;
    EXPECT_EQ(kindOfLogLine(example(line)), kind) << line;
  }
}

TEST(LogLineTest, OtherLinesAndPrivateWordsAreTrace) {
  // clang-format off
  const std::pair<const char*, LogLineKind> cases[] = {
      {"LumoraFramework--[Lumora resyncConfiguration] [Line 407] Making update call", trace},
      {"The Timestamp is = 1478003131000.000000", trace}, {"unknown NSNumber", trace}, {"", trace},
      {"Alert: Error: Please enter a valid name. [Ok]", developer},
      {"LumoraSDK-There is an account of ada@example.com already", trace},
      {"LumoraSDK-(<ada@example.com>)", trace},
      {"LumoraSDK-The database /home/ada@corp/.local/share/shop/ostrelab.sqlite cannot be used: full", developer},
      {"LumoraSDK-Dowloading resource from: https://cdn.example/a.png", developer},
      {"LumoraSDK-Dowloading resource from: https://cdn.example/a.png?signature=0af", trace},
      {"LumoraSDK-Dowloading failed for resource : https://ada:pass@cdn.example/a.png", trace},
      {"LumoraSDK-<LMRDataManager> warning: property values should be valid json types. got: Map. coercing to: \n", trace}};
  // clang-format on
  for (const auto& [line, kind] : cases) EXPECT_EQ(kindOfLogLine(line), kind) << line;
}

}  // namespace
}  // namespace lumora::testing
