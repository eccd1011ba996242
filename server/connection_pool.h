/*
 * Lends out exclusively owned connections: Borrow waits until one is free and moves it into a
 * Lease, whose destructor returns it through Add and wakes one waiter.
 */
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace cloud {

// A fixed set of connections; a request borrows one for the length of one call.
template <class Conn>
class ConnectionPool {
 public:
  void Add(std::unique_ptr<Conn> c) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(c));
    ready_.notify_one();
  }

  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<Conn> c) : pool_(pool), conn_(std::move(c)) {}
    ~Lease() { pool_.Add(std::move(conn_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Conn& operator*() { return *conn_; }
    Conn* operator->() { return conn_.get(); }

   private:
    ConnectionPool& pool_;
    std::unique_ptr<Conn> conn_;
  };

  // The pool must outlive its leases. A thread that borrows again while holding a Lease can block
  // forever, since its own connection may be the last one.
  Lease Borrow() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !free_.empty(); });
    std::unique_ptr<Conn> c = std::move(free_.back());
    free_.pop_back();
    return Lease(*this, std::move(c));
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<Conn>> free_;
};

}  // namespace cloud
