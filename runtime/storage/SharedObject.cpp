/*
 * Keeps named records as JSON text in one SQLite table. Once a record has been read, getLocal()
 * hands out the same object for its name; changes stay in memory until flush() writes the whole
 * value, and clear() deletes the row. These three go through a Store, which holds the connection,
 * the cache and the settings, and they lock its mutex before they call it. The database is opened
 * by the first read or write that needs it.
 */
#include "runtime/storage/SharedObject.h"

#include <sqlite3.h>

#include <chrono>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "runtime/process/ProcessState.h"
#include "runtime/values/Errors.h"
#include "runtime/storage/AppStorage.h"
#include "runtime/storage/ValueJson.h"

namespace rt {

namespace {

constexpr int kDefaultBusyTimeoutMs = 2000;
constexpr int kBusyRetryMs = 5;
constexpr std::string_view kDatabaseFile = "store.db";

// Both statements can be repeated without harm, which the loop in makeSchema() relies on. ON
// CONFLICT (name) in kUpsert needs the primary key.
constexpr const char* kSchema =
    "PRAGMA journal_mode = WAL;"
    "CREATE TABLE IF NOT EXISTS records (name TEXT PRIMARY KEY, json TEXT NOT NULL, updated INTEGER NOT NULL);";
constexpr const char* kSelect = "SELECT json FROM records WHERE name = ?1";
constexpr const char* kUpsert =
    "INSERT INTO records (name, json, updated) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (name) DO UPDATE SET json = excluded.json, updated = excluded.updated";
constexpr const char* kDelete = "DELETE FROM records WHERE name = ?1";

void logToStderr(const std::string& message) { std::cerr << "rt: " << message << '\n'; }

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// One prepared statement; parameters are only ever bound, never spliced into the SQL.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : rc_(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr)) {}
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::string_view text) {
        // The first failing code stays in rc_ and stops later binds, so calls can be chained and
        // checked once at step(). SQLITE_STATIC means SQLite makes no copy: the text has to live
        // until the step is done.
        if (rc_ == SQLITE_OK)
            rc_ = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        return *this;
    }
    Statement& bind(int index, int64_t n) {
        if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_int64(stmt_, index, n);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or the error code of the prepare, a bind or the step.
    int step() { return rc_ == SQLITE_OK ? sqlite3_step(stmt_) : rc_; }
    std::string_view text(int column) const {
        // The text belongs to SQLite and ends with the next step or the finalize, so read() copies
        // it.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : "";
    }

private:
    // Has to stay declared before rc_: members are initialised in this order, and the prepare that
    // initialises rc_ writes stmt_. The other way round, nullptr would overwrite the statement.
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

// The methods do not lock; callers hold the mutex, which also guards the connection, opened with
// SQLITE_OPEN_NOMUTEX. log and beforeCommit run while it is held, so they must not call
// SharedObject functions that lock it.
struct Store {
    std::mutex mutex;
    sqlite3* db = nullptr;
    std::map<std::string, std::shared_ptr<SharedObject>, std::less<>> records;
    int busyTimeoutMs = kDefaultBusyTimeoutMs;
    SharedObject::ErrorLog log = logToStderr;
    std::function<void()> beforeCommit;

    ~Store() { close(); }

    void close() {
        sqlite3_close_v2(db);
        db = nullptr;
    }

    std::string failureText(int rc) const {
        return std::string(kDatabaseFile) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }

    // Opens on first use, and again after a failed open: the folder may have become usable.
    StorageResult<> open() {
        if (db) return StorageResult<>::success();
        if (auto made = AppStorage::createDirectory(""); !made) return made;
        const auto path = AppStorage::resolve(kDatabaseFile);
        int rc = sqlite3_open_v2(path->c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, busyTimeoutMs);
            rc = makeSchema();
        }
        if (rc == SQLITE_OK) return StorageResult<>::success();
        // Taken before close(), since the message lives in the connection. The handle has to go
        // because sqlite3_open_v2 usually sets one even on failure, and the next open() would take
        // it as ready.
        auto failed = StorageResult<>::failure(failureText(rc));
        close();
        return failed;
    }

    // Turning on WAL meets another process doing the same on a fresh store with SQLITE_BUSY at once,
    // without the busy handler (SQLite avoids a deadlock that way); it is tried again until the
    // busy time-out has passed.
    int makeSchema() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
        for (;;) {
            const int rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
            // With 2000 ms and pauses of 5 ms there are at most 400 pauses; a time-out of 0 still
            // gives one try.
            if (rc != SQLITE_BUSY || std::chrono::steady_clock::now() >= until) return rc;
            std::this_thread::sleep_for(std::chrono::milliseconds(kBusyRetryMs));
        }
    }

    // Runs `body` (which returns an SQLite code) in one write transaction.
    template <class Body>
    StorageResult<> write(Body body) {
        if (auto opened = open(); !opened) return opened;
        // IMMEDIATE takes the write lock at once, so the wait for another process comes here and
        // not halfway through the body.
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = body();
        // The body has to return what step() gives: SQLITE_DONE leads to the commit, an error code
        // to the rollback. A failed BEGIN skips both the body and the commit.
        if (rc == SQLITE_DONE) {
            if (beforeCommit) beforeCommit();
            rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK) return StorageResult<>::success();
        auto failed = StorageResult<>::failure(failureText(rc));
        // Autocommit is off only inside a transaction. A COMMIT that met SQLITE_BUSY leaves it
        // open, and the next BEGIN would fail; after a failed BEGIN there is nothing to roll back.
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return failed;
    }

    // Reads the stored record `name` into `data`; one that cannot be read is reported and `loadError` set.
    void load(const std::string& name, Value& data, std::string& loadError) {
        const auto report = [&](const std::string& why, std::string_view outcome) {
            log("SharedObject \"" + name + "\": " + why + std::string(outcome));
        };
        const auto stored = read(name);
        if (!stored) {
            loadError = stored.error;
            report(stored.error, "; not read, and kept as it is");
            return;
        }
        if (!stored.value) return;
        const auto parsed = ValueJson::parse(*stored.value);
        // loadError stays empty here, so unlike after a failed read the record is cached and
        // flush() may replace the stored text.
        if (!parsed || !parsed->isObject()) return report("the stored record is not a JSON object", "; starting empty");
        data = *parsed;
    }

    // The record's stored text (nullopt when there is none), or why it cannot be read.
    StorageResult<std::optional<std::string>> read(const std::string& name) {
        using Result = StorageResult<std::optional<std::string>>;
        if (auto opened = open(); !opened) return Result::failure(opened.error);
        Statement select(db, kSelect);
        const int rc = select.bind(1, name).step();
        if (rc == SQLITE_DONE) return Result::success();
        if (rc != SQLITE_ROW) return Result::failure(failureText(rc));
        return Result::success(std::string(select.text(0)));
    }
};

Store& store() { return ProcessState::instance().get<Store>(); }

}  // namespace

std::shared_ptr<SharedObject> SharedObject::getLocal(const std::string& name) {
    Store& s = store();
    // Held across the load as well, so two threads asking for the same name cannot each make an
    // object.
    std::lock_guard lock(s.mutex);
    if (auto found = s.records.find(name); found != s.records.end()) return found->second;
    std::shared_ptr<SharedObject> record(new SharedObject(name));
    s.load(name, record->data_, record->loadError_);
    if (record->loadError_.empty()) s.records.emplace(name, record);  // an unread record is read again next time
    return record;
}

FlushResult SharedObject::flush() {
    if (!loadError_.empty())
        return FlushResult::failure("SharedObject \"" + name_ + "\": not read (" + loadError_ +
                                    "), so not written over the stored record");
    std::string json;
    try {
        // Done before the lock is taken, so a value that cannot be written fails without touching
        // the database.
        json = ValueJson::stringify(data_);
    } catch (const ArgumentError& e) {
        return FlushResult::failure("SharedObject \"" + name_ + "\": " + e.what());
    }
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.write([&] {
        Statement upsert(s.db, kUpsert);
        return upsert.bind(1, name_).bind(2, json).bind(3, nowMs()).step();
    });
}

FlushResult SharedObject::clear() {
    // Memory is emptied first and stays so even when the delete fails. Deleting a row that does
    // not exist still ends in SQLITE_DONE and counts as success.
    data_.objectRef()->clear();
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.write([&] {
        Statement remove(s.db, kDelete);
        return remove.bind(1, name_).step();
    });
}

size_t SharedObject::size() const {
    try {
        return ValueJson::stringify(data_).size();
    } catch (const ArgumentError&) {
        return 0;
    }
}

void SharedObject::setBusyTimeoutMs(int ms) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.busyTimeoutMs = ms;
    // An open connection is changed at once; otherwise open() applies the stored value.
    if (s.db) sqlite3_busy_timeout(s.db, ms);
}

void SharedObject::setErrorLog(ErrorLog log) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // An empty function brings back the default, so load() can call log without testing it.
    s.log = log ? std::move(log) : ErrorLog(logToStderr);
}

void SharedObject::resetForTests() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.close();
    // Objects that callers still hold live on, but the next getLocal() reads a new one.
    s.records.clear();
    s.busyTimeoutMs = kDefaultBusyTimeoutMs;
    s.log = logToStderr;
    s.beforeCommit = nullptr;
}

void SharedObject::setBeforeCommitHookForTests(std::function<void()> hook) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.beforeCommit = std::move(hook);
}

}  // namespace rt
