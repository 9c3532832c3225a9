#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "serve/LiveFeed.h"
#include "serve/ServeAddress.h"

namespace httplib {
class Server;
}

namespace overseer {

// What the live view allows and how long it waits.
struct LiveServerLimits {
    // At most this many push streams at once; further ones get 503.
    int maxViewers = 16;
    // A request whose head does not arrive within this time is dropped.
    std::chrono::seconds readTimeout{5};
    // A viewer whose data has not been taken within this time is dropped
    // (at most the socket's send buffer waits for it).
    std::chrono::seconds writeTimeout{3};
    // How long a request waits for the windows (a picture, the state).
    std::chrono::milliseconds windowsTimeout{3000};
};

// The HTTP server of the live view, on threads of its own: one accepts, a
// pool serves the requests and the viewers' streams, one encodes (the feed's
// publisher). Nothing of it wakes while no request comes in.
//
// Served, and nothing else (nothing from disk):
//   GET /             the page: the main window and the monitor, a status
//                     line, the options, the zoom and the legend
//   GET /monitor      the stream view of the monitor alone
//   GET /map          the stream view of the map alone
//   GET /legend.png   the legend of the map's icons
//   GET /status.json  the short account of the link the page's status shows
//   GET /map.png      the main window's current pixels
//   GET /monitor.png  the monitor's current pixels
//   GET /state.json   the JSON account of the live state
//   GET /events       the push stream of the pictures' changes
//   POST /click?x=X&y=Y  a press at that pixel of the main window
//   POST /point?x=X&y=Y  the pointer at that pixel for a moment, no press
// On an address other than the loopback every request carries ?token=.
class LiveServer {
public:
    // The token is asked for only when the address is not the loopback.
    LiveServer(const ServeAddress& address, LiveFeed& feed, LiveServerLimits limits = {});
    ~LiveServer();

    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    // Opens the listening socket; empty on success, else why it failed.
    std::string open();
    // The page's address (with the token when one is needed), after open.
    std::string url() const;
    const std::string& token() const { return secret; }
    uint16_t port() const { return boundPort; }
    int viewers() const { return viewerCount.load(); }

    // Starts the threads (after open); stop ends them and waits for them.
    void start();
    void stop();

private:
    void routes();

    ServeAddress address;
    LiveFeed& feed;
    LiveServerLimits limits;
    std::string secret;  // empty on the loopback
    uint16_t boundPort = 0;
    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    std::thread publisher;
    std::atomic<int> viewerCount{0};
    std::atomic<bool> stopping{false};
    bool started = false;
};

}  // namespace overseer
