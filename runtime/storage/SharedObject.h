#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/values/Value.h"
#include "runtime/storage/StorageResult.h"

namespace rt {

using FlushResult = StorageResult<>;

// A named record of the application's own data (one per book, say), kept across runs.
//
// All records live in one SQLite database, "store.db" in AppStorage, as JSON text (see
// ValueJson: functions, display objects and undefined fields are not kept). A record is read
// once, when getLocal() first asks for its name; the same object comes back for that name
// until resetForTests(). flush() writes the whole record in one transaction, so a crash leaves
// the old record or the new one. Failures are returned; the in-memory data never changes on
// failure. The database is guarded by a lock; data() itself is for one thread at a time.
//
// A record that cannot be read (the store cannot be opened, or another process holds it locked
// for longer than the busy time-out) comes back empty with loadError() set and is never written:
// its flush() fails, so what is stored stays. The next getLocal() for the name reads it again.
// A stored record that is not a JSON object is reported and replaced by an empty one.
class SharedObject {
public:
    using ErrorLog = std::function<void(const std::string&)>;

    static std::shared_ptr<SharedObject> getLocal(const std::string& name);

    const std::string& name() const { return name_; }
    // Why the stored record could not be read; empty when it was (or there was none).
    const std::string& loadError() const { return loadError_; }
    // The record's object map, shared: fields set on the returned value are the record's fields.
    Value data() const { return data_; }
    FlushResult flush();
    // Empties the data and deletes the stored record.
    FlushResult clear();
    // Bytes of the stored form of the current data; 0 when it cannot be stored (a cycle).
    size_t size() const;

    // How long a flush waits for another connection's lock before it fails (default 2000 ms).
    static void setBusyTimeoutMs(int ms);
    // Where unreadable records and failed loads are reported (default: stderr).
    static void setErrorLog(ErrorLog log);

    // Closes the database and forgets every record and setting, as if the process restarted.
    static void resetForTests();
    // Runs inside flush() after the record is written and before the commit.
    static void setBeforeCommitHookForTests(std::function<void()> hook);

private:
    explicit SharedObject(std::string name) : name_(std::move(name)) {}

    std::string name_;
    Value data_ = Value::object();
    std::string loadError_;
};

}  // namespace rt
