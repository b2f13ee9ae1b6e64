#pragma once
// CurlTransfers: HttpTransfers on libcurl's multi interface, inside the online module.
//
// Every transfer has a connect time-out, a total time-out and a size limit (a larger body is a
// failure, abandoned as soon as it passes the limit). TLS peers are verified (libcurl's
// defaults, never turned off). Redirects are followed a few times, and only to http or https;
// the protocols are http and https, and file when the content server itself is a folder (the
// packaged catalogue is read as file:// URLs): addresses that came from a server on the web
// (an icon's) never read this machine's files.

#include "platform/net/HttpTransfers.h"

#include <map>
#include <memory>

namespace tonvale::net {

class CurlTransfers final : public HttpTransfers {
  public:
    // `readsFiles`: file:// URLs may be read (the content server is a folder).
    explicit CurlTransfers(bool readsFiles);
    ~CurlTransfers() override;
    CurlTransfers(const CurlTransfers&) = delete;
    CurlTransfers& operator=(const CurlTransfers&) = delete;

    std::uint64_t start(const std::string& url, const Limits& limits) override;
    void cancel(std::uint64_t id) override;
    void wait(int ms) override;
    void wake() override;
    void poll(std::vector<Finished>& out) override;
    std::size_t size() const override { return transfers_.size(); }

  private:
    struct Transfer;
    Finished finish(Transfer& t, int curlCode);
    void remove(std::uint64_t id);
    static std::size_t receive(char* data, std::size_t size, std::size_t count, void* user);

    bool readsFiles_;
    void* multi_ = nullptr; // CURLM
    std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers_;
    std::vector<Finished> refused_; // transfers libcurl would not take, reported at the next poll
    std::uint64_t nextId_ = 1;
};

} // namespace tonvale::net
