#include "server/http_server.h"

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/cores.h"

namespace skarmo::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr std::string_view kServerName = "skarmo-server";
constexpr std::chrono::milliseconds kAcceptPause{100};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, Api& api, const HttpLimits& limits, std::atomic<std::size_t>& open)
        : stream_(std::move(socket)),
          buffer_(limits.headerBytes + 1024),
          api_(api),
          limits_(limits),
          open_(open) {}
    ~Session() { --open_; }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void start() {
        beast::error_code error;
        const tcp::endpoint peer = stream_.socket().remote_endpoint(error);
        client_ = error ? std::string() : peer.address().to_string();
        read();
    }

private:
    void read() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(limits_.headerBytes));
        parser_->body_limit(limits_.bodyBytes);
        stream_.expires_after(limits_.requestTime);
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&Session::onRead, shared_from_this()));
    }

    void onRead(beast::error_code error, std::size_t) {
        if (error == http::error::body_limit) {
            reply(refusal(413,
                          "the body is over " + std::to_string(limits_.bodyBytes / 1024) + " KiB"),
                  false, 11);
            return;
        }
        if (error == http::error::header_limit || error == http::error::buffer_overflow) {
            reply(refusal(431, "the header is over " + std::to_string(limits_.headerBytes / 1024) +
                                   " KiB"),
                  false, 11);
            return;
        }
        if (error == http::error::end_of_stream || error == beast::error::timeout ||
            error == asio::error::eof || error == asio::error::connection_reset ||
            error == asio::error::operation_aborted) {
            close();
            return;
        }
        if (error) {
            reply(refusal(400, "no HTTP request"), false, 11);
            return;
        }
        const http::request<http::string_body>& message = parser_->get();
        const Request request{std::string(message.method_string()), std::string(message.target()),
                              message.body(), client_};
        // A submission's answer comes from the store's writer: made on this connection's strand.
        api_.handle(request, [self = shared_from_this(), keepAlive = message.keep_alive(),
                              version = message.version()](Api::Respond respond) {
            asio::dispatch(self->stream_.get_executor(),
                           [self, respond = std::move(respond), keepAlive, version] {
                               self->reply(respond(), keepAlive, version);
                           });
        });
    }

    static Response refusal(int status, const std::string& line) {
        return {status, "application/json", "{\"error\":\"" + line + "\"}", 0};
    }

    void reply(Response answer, bool keepAlive, unsigned version) {
        response_ = {};
        response_.version(version);
        response_.result(static_cast<http::status>(answer.status));
        response_.set(http::field::server, kServerName);
        response_.set(http::field::content_type, answer.type);
        response_.set(http::field::cache_control, "no-cache");
        response_.set("X-Content-Type-Options", "nosniff");
        if (answer.retryAfter > 0) {
            response_.set(http::field::retry_after, std::to_string(answer.retryAfter));
        }
        response_.body() = std::move(answer.body);
        response_.keep_alive(keepAlive);
        response_.prepare_payload();
        stream_.expires_after(limits_.requestTime);
        http::async_write(stream_, response_,
                          beast::bind_front_handler(&Session::onWrite, shared_from_this()));
    }

    void onWrite(beast::error_code error, std::size_t) {
        if (error || !response_.keep_alive()) {
            close();
            return;
        }
        read();
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> response_;
    Api& api_;
    const HttpLimits& limits_;
    std::atomic<std::size_t>& open_;
    std::string client_;
};

class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(asio::io_context& context, tcp::acceptor& acceptor, Api& api, const HttpLimits& limits,
             std::atomic<std::size_t>& open)
        : context_(context),
          acceptor_(acceptor),
          pause_(context),
          api_(api),
          limits_(limits),
          open_(open) {}

    void accept() {
        acceptor_.async_accept(asio::make_strand(context_),
                               beast::bind_front_handler(&Listener::onAccept, shared_from_this()));
    }

private:
    void onAccept(beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted) {
            return;
        }
        if (error) {
            // Out of descriptors, say: the connection waits in the backlog, and accepting again at
            // once would only spin.
            pause_.expires_after(kAcceptPause);
            pause_.async_wait([self = shared_from_this()](beast::error_code waited) {
                if (!waited) {
                    self->accept();
                }
            });
            return;
        }
        // Past the bound a connection is closed at once, and the others go on.
        if (open_ < limits_.connections) {
            ++open_;
            std::make_shared<Session>(std::move(socket), api_, limits_, open_)->start();
        } else {
            beast::error_code ignored;
            socket.close(ignored);
        }
        accept();
    }

    asio::io_context& context_;
    tcp::acceptor& acceptor_;
    asio::steady_timer pause_;
    Api& api_;
    const HttpLimits& limits_;
    std::atomic<std::size_t>& open_;
};

}  // namespace

void serve(const std::string& host, unsigned short port, Api& api, const HttpLimits& limits,
           const std::function<void(const std::string& url)>& ready) {
    const unsigned threads = cores();
    // The open connections, counted by sessions that the context may outlive by none.
    std::atomic<std::size_t> open = 0;
    asio::io_context context(static_cast<int>(threads));
    tcp::acceptor acceptor(context);
    try {
        const tcp::endpoint wanted(asio::ip::make_address(host), port);
        acceptor.open(wanted.protocol());
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind(wanted);
        acceptor.listen(asio::socket_base::max_listen_connections);
    } catch (const boost::system::system_error& error) {
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " +
                                 error.code().message());
    }
    const tcp::endpoint bound = acceptor.local_endpoint();
    std::make_shared<Listener>(context, acceptor, api, limits, open)->accept();
    asio::signal_set signals(context, SIGINT, SIGTERM);
    signals.async_wait([&](beast::error_code, int) { context.stop(); });
    const std::string address = bound.address().is_v6() ? "[" + bound.address().to_string() + "]"
                                                        : bound.address().to_string();
    ready("http://" + address + ":" + std::to_string(bound.port()) + "/");
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < threads; ++i) {
        workers.emplace_back([&] { context.run(); });
    }
    context.run();
    for (std::thread& worker : workers) {
        worker.join();
    }
    // The answers still to come are posted to the stopped context, which must outlive them.
    api.drain();
}

}  // namespace skarmo::server
