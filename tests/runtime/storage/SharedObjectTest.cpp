/*
 * Tests how SharedObject keeps named records in the SQLite file store.db, above all what survives
 * when something goes wrong: unreadable records, locks, a blocked store, a killed process.
 * getLocal loads a record, data() is changed in memory, and flush() or clear() carries the change
 * to the file. Calling reopen() drops the loaded state, so the next getLocal proves what is on
 * disk. RawConnection reads, alters or locks the same file from outside, and two tests fork
 * children, which must start without an inherited connection.
 */
#include "runtime/storage/SharedObject.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "runtime/storage/AppStorage.h"
#include "tests/runtime/storage/StorageTestFolder.h"

namespace rt {
namespace {

namespace fs = std::filesystem;

// A second connection to the store, as another process would have.
class RawConnection {
public:
    // The path follows the environment at this moment, so the object must be made while a
    // StorageFolder lives.
    RawConnection() { sqlite3_open((AppStorage::root() / "store.db").c_str(), &db_); }
    ~RawConnection() { sqlite3_close(db_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // The first column of the first row, or the error text.
    std::string exec(const std::string& sql) {
        // Stays empty when a statement succeeds without rows, which is why the tests compare such
        // calls with "".
        std::string out;
        char* error = nullptr;
        sqlite3_exec(
            db_, sql.c_str(),
            [](void* o, int, char** values, char**) {
                auto& s = *static_cast<std::string*>(o);
                if (s.empty() && values[0]) s = values[0];
                return 0;
            },
            &out, &error);
        if (error) {
            out = std::string("error: ") + error;
            // sqlite3_exec allocates the message and leaves it to the caller to free.
            sqlite3_free(error);
        }
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

class SharedObjectTest : public ::testing::Test {
protected:
    void SetUp() override { reopen(); }
    void TearDown() override { SharedObject::resetForTests(); }

    // As after a restart of the process, with the log still collected here.
    void reopen() {
        SharedObject::resetForTests();
        SharedObject::setErrorLog([this](const std::string& m) { log_.push_back(m); });
    }

    test::StorageFolder folder_;
    std::vector<std::string> log_;
};

TEST_F(SharedObjectTest, RecordSurvivesReopenAndUnflushedChangesDoNot) {
    auto so = SharedObject::getLocal("book");
    EXPECT_EQ(so, SharedObject::getLocal("book"));
    so->data().set("page", 12);
    so->data().set("marks", ValueArray{ValueObject{{"at", 3.5}, {"note", "مرحبا"}}, Value::null()});
    const auto flushed = so->flush();
    ASSERT_TRUE(flushed.ok()) << flushed.error;
    so->data().set("unsaved", true);

    reopen();
    auto again = SharedObject::getLocal("book");
    // `so` is still held, so a new object cannot have the same address by chance.
    ASSERT_NE(so, again);
    EXPECT_EQ(12, again->data().get("page").toNumber());
    EXPECT_EQ("مرحبا", again->data().get("marks").at(0).get("note").toString());
    EXPECT_EQ(3.5, again->data().get("marks").at(0).get("at").toNumber());
    EXPECT_TRUE(again->data().get("marks").at(1).isNull());
    EXPECT_FALSE(again->data().has("unsaved"));
}

TEST_F(SharedObjectTest, NamesAreFreeTextAndRecordsDoNotMix) {
    // These would trip a store that pastes names into SQL or paths, mishandles an empty name, or
    // takes "Book" for the start of "Book One".
    const std::string names[] = {"Book One", "كتاب الحكمة", "x'); DROP TABLE records; --", "", "a/../../b", "Book"};
    for (size_t i = 0; i < std::size(names); ++i) {
        auto so = SharedObject::getLocal(names[i]);
        so->data().set("index", static_cast<int>(i));
        so->data().set("name", names[i]);
        ASSERT_TRUE(so->flush().ok()) << names[i];
    }
    reopen();
    for (size_t i = 0; i < std::size(names); ++i) {
        const Value data = SharedObject::getLocal(names[i])->data();
        EXPECT_EQ(static_cast<double>(i), data.get("index").toNumber()) << names[i];
        EXPECT_EQ(names[i], data.get("name").toString());
        // Two keys exactly: a third would have come from another record.
        EXPECT_EQ(2u, data.objectRef()->size()) << names[i];
    }
    // Names are never file names: only the database and its journal files exist.
    for (const std::string& file : test::treeBelow(folder_.path())) EXPECT_TRUE(file.starts_with("store.db")) << file;
    EXPECT_TRUE(log_.empty());
}

TEST_F(SharedObjectTest, ClearDeletesOnlyItsOwnRecord) {
    auto a = SharedObject::getLocal("a");
    auto b = SharedObject::getLocal("b");
    a->data().set("x", 1);
    b->data().set("y", 2);
    ASSERT_TRUE(a->flush().ok());
    ASSERT_TRUE(b->flush().ok());
    // A second handle to the same object: clear() must empty it in place, not swap in a new one.
    const Value held = a->data();
    ASSERT_TRUE(a->clear().ok());
    EXPECT_FALSE(held.has("x"));

    // No flush follows the clear(), so the deletion must already be on disk.
    reopen();
    EXPECT_TRUE(SharedObject::getLocal("a")->data().objectRef()->empty());
    EXPECT_EQ(2, SharedObject::getLocal("b")->data().get("y").toNumber());
}

TEST_F(SharedObjectTest, UnstorableValuesAreDroppedAndCyclesReported) {
    auto so = SharedObject::getLocal("book");
    so->data().set("keep", "yes");
    so->data().set("callback", Value([](const ValueArray&) { return Value(); }));
    so->data().set("gone", Value());
    ASSERT_TRUE(so->flush().ok());
    // size() matches the stored JSON text, here 14 characters; the function and the empty Value()
    // add nothing.
    EXPECT_EQ(std::string(R"({"keep":"yes"})").size(), so->size());

    so->data().set("self", so->data());
    const auto cyclic = so->flush();
    EXPECT_FALSE(cyclic.ok());
    EXPECT_NE(std::string::npos, cyclic.error.find("cyclic")) << cyclic.error;
    // Data that cannot be written has size 0; the last good record stays on disk, as the reopen
    // below shows.
    EXPECT_EQ(0u, so->size());
    so->data().set("self", Value());  // breaks the reference cycle

    reopen();
    const Value data = SharedObject::getLocal("book")->data();
    EXPECT_EQ("yes", data.get("keep").toString());
    EXPECT_EQ(1u, data.objectRef()->size());
}

TEST_F(SharedObjectTest, UnreadableRecordLoadsEmptyAndIsLogged) {
    const char* corrupt[] = {"{not json", "[1, 2]", "\"text\"", ""};
    for (const char* text : corrupt) {
        SharedObject::getLocal("book")->data().set("page", 1);
        // From the second round on, this flush replaces the corrupt record: one that loaded empty
        // may be written over, unlike one whose load failed.
        ASSERT_TRUE(SharedObject::getLocal("book")->flush().ok());
        reopen();
        {
            RawConnection raw;
            ASSERT_EQ("", raw.exec("UPDATE records SET json = '" + std::string(text) + "' WHERE name = 'book'"));
        }
        // Leaves just the message of the load on the next line to count.
        log_.clear();
        EXPECT_TRUE(SharedObject::getLocal("book")->data().objectRef()->empty()) << text;
        ASSERT_EQ(1u, log_.size()) << text;
        EXPECT_NE(std::string::npos, log_[0].find("\"book\"")) << log_[0];
    }
}

TEST_F(SharedObjectTest, ALoadThatFailsIsReportedAndItsRecordIsNeverWrittenBack) {
    fs::create_directories(folder_.path() / "store.db" / "in-the-way");
    auto so = SharedObject::getLocal("book");
    EXPECT_EQ(1u, log_.size());
    EXPECT_NE(std::string::npos, so->loadError().find("store.db")) << so->loadError();
    so->data().set("page", 7);
    const auto failed = so->flush();
    EXPECT_FALSE(failed.ok());
    EXPECT_NE(std::string::npos, failed.error.find("not read")) << failed.error;
    EXPECT_EQ(7, so->data().get("page").toNumber());

    // Once the store can be read, the record is read afresh; the unread object still never writes.
    fs::remove_all(folder_.path() / "store.db");
    // The store could be opened now, but this object would write data that never included what the
    // store holds.
    EXPECT_FALSE(so->flush().ok());
    auto fresh = SharedObject::getLocal("book");
    // The failed object was not kept for reuse, so asking again loads a new one.
    ASSERT_NE(so, fresh);
    EXPECT_TRUE(fresh->loadError().empty()) << fresh->loadError();
    fresh->data().set("page", 8);
    ASSERT_TRUE(fresh->flush().ok());
    reopen();
    EXPECT_EQ(8, SharedObject::getLocal("book")->data().get("page").toNumber());
}

TEST_F(SharedObjectTest, ARecordThatCouldNotBeReadIsNotOverwrittenByTheNextFlush) {
    SharedObject::setBusyTimeoutMs(50);
    SharedObject::getLocal("book")->data().set("page", 3);
    ASSERT_TRUE(SharedObject::getLocal("book")->flush().ok());
    reopen();
    // Repeated after the reset, so the short wait surely holds for the load below.
    SharedObject::setBusyTimeoutMs(50);

    RawConnection other;
    // SQLite can leave WAL mode only while no other connection has the database open, which is why
    // reopen() comes first.
    ASSERT_EQ("delete", other.exec("PRAGMA journal_mode = DELETE"));  // readers wait for an exclusive lock then
    ASSERT_EQ("", other.exec("BEGIN EXCLUSIVE"));
    auto so = SharedObject::getLocal("book");
    EXPECT_FALSE(so->loadError().empty());
    ASSERT_EQ(1u, log_.size());
    EXPECT_NE(std::string::npos, log_[0].find("\"book\"")) << log_[0];
    ASSERT_EQ("", other.exec("ROLLBACK"));

    so->data().set("other", 1);
    EXPECT_FALSE(so->flush().ok());
    // Writing `so` would have put its "other" in place of page 3, which it never saw.
    EXPECT_EQ("{\"page\":3.0}", other.exec("SELECT json FROM records WHERE name = 'book'"));
    EXPECT_EQ(3, SharedObject::getLocal("book")->data().get("page").toNumber()) << "read again when asked again";
}

TEST_F(SharedObjectTest, ProcessesOpeningOneFreshStoreTogetherAllReadAndWrite) {
    constexpr int kRounds = 6, kProcesses = 6;
    for (int round = 0; round < kRounds; ++round) {
        // Its environment setting replaces that of folder_ for the round and is undone at the end.
        test::StorageFolder fresh;
        // An SQLite connection must not be carried across a fork.
        SharedObject::resetForTests();
        int gate[2];
        ASSERT_EQ(0, ::pipe(gate));
        std::vector<pid_t> children;
        for (int i = 0; i < kProcesses; ++i) {
            const pid_t child = fork();
            ASSERT_NE(-1, child);
            // The child closes its own copy of the write end first, or its read would never reach
            // the end of the pipe. It leaves through _exit, so no destructor runs here and removes
            // the folder the others use. Exit codes: 1 for a failed load, 2 for a failed flush, 3
            // for the gate.
            if (child == 0) {
                ::close(gate[1]);
                char go;
                if (::read(gate[0], &go, 1) != 0) _exit(3);  // all start when the gate closes
                auto so = SharedObject::getLocal("book");
                if (!so->loadError().empty()) _exit(1);
                so->data().set("by" + std::to_string(i), i);
                _exit(so->flush().ok() ? 0 : 2);
            }
            children.push_back(child);
        }
        ::close(gate[0]);
        ::close(gate[1]);
        // The children are waited for before `fresh` goes and removes their folder; -1 in the
        // message means the child did not exit by itself.
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(child, waitpid(child, &status, 0));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "round " << round << ": " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }
    }
}

TEST_F(SharedObjectTest, FlushReportsALockHeldTooLongAndWritesNothing) {
    SharedObject::setBusyTimeoutMs(50);
    auto so = SharedObject::getLocal("book");
    so->data().set("page", 1);
    ASSERT_TRUE(so->flush().ok());

    RawConnection other;
    ASSERT_EQ("", other.exec("BEGIN EXCLUSIVE"));
    so->data().set("page", 2);
    const auto failed = so->flush();
    EXPECT_FALSE(failed.ok());
    EXPECT_NE(std::string::npos, failed.error.find("locked")) << failed.error;
    // The change stays in memory, so the same object can flush it once the lock is gone.
    EXPECT_EQ(2, so->data().get("page").toNumber());
    // Read through the connection that holds the lock, which its own lock does not block.
    EXPECT_EQ("{\"page\":1.0}", other.exec("SELECT json FROM records WHERE name = 'book'"));

    ASSERT_EQ("", other.exec("ROLLBACK"));
    ASSERT_TRUE(so->flush().ok());
    EXPECT_EQ("{\"page\":2.0}", other.exec("SELECT json FROM records WHERE name = 'book'"));
}

TEST_F(SharedObjectTest, WriterKilledInsideTheTransactionLeavesTheOldRecord) {
    auto so = SharedObject::getLocal("book");
    so->data().set("page", 5);
    ASSERT_TRUE(so->flush().ok());
    reopen();  // the child opens its own connection

    // Tells a death inside the hook from the child's other exit, 1, which means that flush() came
    // back.
    constexpr int kDiedInTransaction = 42;
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        auto big = SharedObject::getLocal("book");
        big->data().set("page", 6);
        // Larger than SQLite's page cache, so part of the transaction is on disk before the commit.
        big->data().set("text", std::string(16 << 20, 'x'));
        // Ends the process before the commit, with no destructor or SQLite close to tidy up.
        SharedObject::setBeforeCommitHookForTests([] { _exit(kDiedInTransaction); });
        big->flush();
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(kDiedInTransaction, WEXITSTATUS(status));
    const fs::path wal = folder_.path() / "store.db-wal";
    ASSERT_TRUE(fs::exists(wal));
    // More than 1048576 bytes in the log show that uncommitted data reached the disk; without
    // that, the checks below would prove little.
    EXPECT_GT(fs::file_size(wal), uint64_t{1} << 20);

    // Opening the store again passes over the log's uncommitted pages, so page 5 returns and
    // "text" does not.
    const Value data = SharedObject::getLocal("book")->data();
    EXPECT_EQ(5, data.get("page").toNumber());
    EXPECT_FALSE(data.has("text"));
    RawConnection raw;
    EXPECT_EQ("ok", raw.exec("PRAGMA integrity_check"));
}

}  // namespace
}  // namespace rt
