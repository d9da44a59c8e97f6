// The file hashes of written discs: the first good copy of each disc goes into the
// kept database in one transaction, further copies must agree with it, and a job
// without checksums leaves the database as the planner made it.
#include <sqlite3.h>

#include <gmock/gmock.h>

#include "app/archive/job/tests/job_fixture.h"
#include "platform/checksums/checksums.h"
#include "platform/fs/file_io.h"

namespace lodestack::corvath::testing {
namespace {

using ::testing::HasSubstr;
using Strings = std::vector<std::string>;
using DiscContent = std::vector<std::pair<std::string, std::string>>;  // path, bytes

// Returns the hex SHA-256 of bytes, the form the kept FileHash rows hold.
std::string hexOf(const std::string& bytes) {
    checksums::Sha256 hash;
    hash.update(std::as_bytes(std::span(bytes)));
    return checksums::toHex(hash.finish());
}

class CopyHashesTest : public ArchiveJobTest {
public:
    // kilnwrite kept the copy's list beside its disc list and named it in "Hashes".
    void writerKeptHashes(const DiscContent& files) {
        // Adds one sums line per file in list order, including any .db entry the list has.
        std::string list;
        for (const auto& [path, bytes] : files) {
            checksums::Sha256 hash;
            hash.update(std::as_bytes(std::span(bytes)));
            list += checksums::sumsLine(hash.finish(), path);
        }
        // Each call writes a new copyN.sha256 in the work folder, with N counting from 1, so the
        // lists of different copies never overwrite one another.
        const auto file = work() / ("copy" + std::to_string(++m_copies) + ".sha256");
        ASSERT_TRUE(fs::writeFileAtomically(file, list));
        // Reports the list's path to the job as the writer's Hashes line; writeOk then reports the
        // write itself.
        writerSays("Hashes", file.string());
    }
    void writerKeptMalformedHashes() {
        const auto file = work() / "bad.sha256";
        ASSERT_TRUE(fs::writeFileAtomically(file, "not a checksum line\n"));
        writerSays("Hashes", file.string());
    }
    void writeCopy(const DiscContent& files) {
        writerKeptHashes(files);
        writeOk();
    }
    std::vector<Strings> fileHashRows() const {
        return keptRows(
            "SELECT DiscIndex, FilePath, FileName, Sha256 FROM FileHash ORDER BY rowid");
    }
    // Rows of FileHash; none while the table does not exist.
    std::size_t hashRowCount() const {
        // A job without checksums creates no FileHash table, and counting its rows would fail, so
        // a missing table counts as zero rows.
        if (keptRows("SELECT count(*) FROM sqlite_master WHERE name = 'FileHash'") ==
            std::vector<Strings>{{"0"}}) {
            return 0;
        }
        return std::stoul(keptRows("SELECT count(*) FROM FileHash").at(0).at(0));
    }
    // Runs statement on the kept job database, opened for writing, so a case can change the
    // database before the job records hashes.
    void keptStatement(const std::string& statement) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((database / (jobId() + ".db")).c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // Names holding a backslash and a newline test that odd names survive the sums list and the
    // import. The root .db entry gets an empty FilePath.
    const DiscContent m_disc1{{"home/ann/a.txt", "alpha"},
                              {"home/ann/sub/b\\odd\nname", "beta"},
                              {"20240101000000-Backup.db", "index"}};
    const DiscContent m_disc2{{"home/ann/c.txt", "gamma"}};

private:
    int m_copies = 0;
};

// Two discs, two copies each: only the first copy of each disc adds rows, and the second copy must
// agree with it.
TEST_F(CopyHashesTest, TheFirstGoodCopyOfEveryDiscIsImportedOnce) {
    startJob(request(false, 2));
    plan(2);
    writeCopy(m_disc1);
    writeCopy(m_disc1);
    writeCopy(m_disc2);
    writeCopy(m_disc2);

    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].succeeded);
    // The .db row comes first although the list names it last, so rowid order is not the list's
    // order.
    EXPECT_EQ(fileHashRows(), (std::vector<Strings>{
                                  {"1", "", "20240101000000-Backup.db", hexOf("index")},
                                  {"1", "home/ann", "a.txt", hexOf("alpha")},
                                  {"1", "home/ann/sub", "b\\odd\nname", hexOf("beta")},
                                  {"2", "home/ann", "c.txt", hexOf("gamma")},
                              }));
    EXPECT_TRUE(std::filesystem::is_empty(temp)) << "the kept lists are job files too";
}

struct DifferCase {
    const char* name;
    DiscContent secondCopy;
};

class CopiesDiffer : public CopyHashesTest, public ::testing::WithParamInterface<DifferCase> {};

// The first copy holds two files. The second copy is checked against them, and any difference
// rejects that disc.
TEST_P(CopiesDiffer, FailTheDiscNameTheFileAndEndTheJob) {
    startJob(request(true, 2));
    plan(1);
    traybotDone();  // use
    traybotDone();  // load
    writeCopy({{"home/ann/a.txt", "alpha"}, {"home/ann/sub/b\\odd\nname", "beta"}});
    traybotDone();  // unload
    traybotDone();  // load
    writeCopy(GetParam().secondCopy);

    EXPECT_EQ(traybotActions().back(), "reject");
    // The memo names the disc as 001 and writes the newline in the file name as %0A.
    EXPECT_TRUE(memoHas("Archive.stCopiesDiffer 001 home/ann/sub/b\\odd%0Aname"));
    traybotDone();  // reject
    traybotDone();  // release
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FALSE(ended[0].succeeded);
    EXPECT_TRUE(ended[0].abortRequested) << "a new blank would differ again";
    EXPECT_EQ(ended[0].finished, 1);
    EXPECT_EQ(ended[0].failed, 1);
    // The kept row comes from the first copy; the differing second copy leaves it untouched.
    EXPECT_EQ(keptRows("SELECT Sha256 FROM FileHash WHERE FileName = 'b\\odd\nname'"),
              (std::vector<Strings>{{hexOf("beta")}}))
        << "the catalogue holds what the good copy holds";
}

INSTANTIATE_TEST_SUITE_P(Cases, CopiesDiffer,
                         ::testing::Values(DifferCase{"AFileChanged",
                                                      {{"home/ann/a.txt", "alpha"},
                                                       {"home/ann/sub/b\\odd\nname", "BETA"}}},
                                           DifferCase{"AFileMissing",
                                                      {{"home/ann/a.txt", "alpha"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// With checksums off, the job creates no FileHash table, even over two copies.
TEST_F(CopyHashesTest, ADiscWithoutChecksumsImportsNothing) {
    auto plain = request(false, 2);
    plain.checksums = false;
    startJob(plain);
    plan(1);
    writeOk();
    writeOk();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].succeeded);
    EXPECT_EQ(keptRows("SELECT count(*) FROM sqlite_master WHERE name = 'FileHash'"),
              (std::vector<Strings>{{"0"}}))
        << "the planner's tables only";
}

struct UnrecordedCase {
    const char* name;
    void (*spoil)(CopyHashesTest&);  // after planning, before the write
    const char* logged;
};

class Unrecorded : public CopyHashesTest, public ::testing::WithParamInterface<UnrecordedCase> {};

// Hashes that cannot be recorded leave the verified disc good, record none of its rows
// and say why in the log.
TEST_P(Unrecorded, NoRowsAndTheDiscStaysGood) {
    // A single-copy job whose hashes spoil has made unrecordable before the write is reported.
    startJob(request(false));
    plan(1);
    GetParam().spoil(*this);
    writeOk();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].succeeded);
    EXPECT_EQ(keptRows("SELECT count(*) FROM DiscInfo"), (std::vector<Strings>{{"1"}}));
    EXPECT_EQ(hashRowCount(), 0u);
    EXPECT_THAT(logText(), HasSubstr(GetParam().logged));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Unrecorded,
    ::testing::Values(
        UnrecordedCase{"ARowFailsHalfWay",
                       [](CopyHashesTest& t) {
                           // The trigger refuses only the row named c, so two rows go in before
                           // the insert fails. hashRowCount 0 then shows those two rows were
                           // rolled back with it.
                           t.keptStatement(
                               "CREATE TABLE FileHash (DiscIndex INTEGER, FilePath TEXT, "
                               "FileName TEXT, Sha256 TEXT);"
                               "CREATE TRIGGER refuse BEFORE INSERT ON FileHash WHEN "
                               "NEW.FileName = 'c' BEGIN SELECT RAISE(ABORT, 'refused'); END");
                           // The list order puts the refused c last, after d/a and d/b.
                           t.writerKeptHashes({{"d/a", "1"}, {"d/b", "2"}, {"d/c", "3"}});
                       },
                       "The checksums of disc 001 could not be recorded"},
        UnrecordedCase{"AMalformedList", [](CopyHashesTest& t) { t.writerKeptMalformedHashes(); },
                       "The checksums of disc 001 cannot be read"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lodestack::corvath::testing
