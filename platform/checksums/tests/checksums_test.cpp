/*
 * Tests SHA-256 against known digests and against piecewise updates. Checks that sumsLine and
 * sumsLineSize match what the sha256sum tool writes and accepts for awkward file names, and that
 * parseSums reads those lines back and names any bad line. Checks that hashFile hashes a
 * multi-block file and reports a missing file by path. The coreutils test needs a shell and
 * sha256sum on the machine.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/checksums/checksums.h"

namespace lodestack::checksums {
namespace {

namespace fs = std::filesystem;

Sha256Digest hashOf(std::string_view text) {
    Sha256 hash;
    hash.update(std::as_bytes(std::span(text.data(), text.size())));
    return hash.finish();
}

// Runs a shell command, collects its standard output, and fails the test unless the command exits
// with status 0.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.append(buffer, got);
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return out;
}

TEST(Sha256, KnownDigestsAndPiecewiseUpdates) {
    EXPECT_EQ(toHex(hashOf("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(toHex(hashOf("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Sha256 pieces;
    // The empty middle part must leave the hash unchanged.
    for (const std::string_view part : {"a", "", "bc"}) {
        pieces.update(std::as_bytes(std::span(part.data(), part.size())));
    }
    EXPECT_EQ(pieces.finish(), hashOf("abc"));
    EXPECT_EQ(pieces.finish(), hashOf("")) << "a finished hash starts again empty";
}

// The lines we write are the lines sha256sum writes for the same names, and read back.
TEST(SumsLines, MatchCoreutilsForEveryKindOfName) {
    const auto folder = fs::path(::testing::TempDir()) / "sums";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::vector<std::string> names = {
        "plain.txt", "with space.txt", "back\\slash", "line\nbreak", "carriage\rreturn",
        "Überblick – ñ.txt", "both\\and\nmore"};
    std::string ours;
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto content = "content " + std::to_string(i);
        std::ofstream(folder / names[i], std::ios::binary) << content;
        const auto line = sumsLine(hashOf(content), names[i]);
        EXPECT_EQ(line.size(), sumsLineSize(names[i])) << names[i];
        ours += line;
        // Each name is single-quoted for the shell, and none of them contains a quote, so the
        // quoting holds.
        list += "'" + names[i] + "' ";
    }
    // sha256sum prints its lines in argument order, so the joined lines can be compared byte for
    // byte.
    const auto theirs = run("cd '" + folder.string() + "' && sha256sum -- " + list);
    EXPECT_EQ(ours, theirs);

    std::ofstream(folder / "SHA256SUMS", std::ios::binary) << ours;
    // run also fails the test unless the check exits with status 0.
    EXPECT_NE(run("cd '" + folder.string() + "' && sha256sum -c SHA256SUMS").find("OK"),
              std::string::npos);

    const auto parsed = parseSums(ours);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    ASSERT_EQ(parsed->size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ((*parsed)[i].path, names[i]);
        EXPECT_EQ((*parsed)[i].digest, hashOf("content " + std::to_string(i)));
    }
}

TEST(SumsLines, MalformedListsNameTheLine) {
    const std::string good = sumsLine(hashOf("x"), "x");
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"short digest", good.substr(1)},
        {"no separator", good.substr(0, 64) + "x\n"},
        {"not hex", std::string(64, 'g') + "  x\n"},
        {"bad escape", "\\" + good.substr(0, 66) + "a\\q\n"},
        {"dangling escape", "\\" + good.substr(0, 66) + "a\\\n"},
    };
    for (const auto& c : cases) {
        const auto parsed = parseSums(good + c.text);
        ASSERT_FALSE(parsed.ok()) << c.what;
        EXPECT_NE(parsed.error().message.find("line 2"), std::string::npos) << c.what;
    }
    // A '*' separator is accepted and is not part of the path.
    const auto binaryMode = parseSums(toHex(hashOf("x")) + " *x\n");
    ASSERT_TRUE(binaryMode.ok());
    EXPECT_EQ(binaryMode->front().path, "x");
}

TEST(HashFile, WholeFileAndMissingFile) {
    const auto file = fs::path(::testing::TempDir()) / "hash-me.bin";
    // 3 MiB is three full 1 MiB reads, so the digest spans several update calls.
    std::string content(3 << 20, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>(i * 7 % 251);
    }
    std::ofstream(file, std::ios::binary) << content;
    const auto digest = hashFile(file);
    ASSERT_TRUE(digest.ok());
    EXPECT_EQ(*digest, hashOf(content));

    const auto missing = hashFile((file.string() + ".gone"));
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("hash-me.bin.gone"), std::string::npos);
}

}  // namespace
}  // namespace lodestack::checksums
