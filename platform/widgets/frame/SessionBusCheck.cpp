#include "widgets/frame/SessionBusCheck.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace iniview {

namespace {

using Clock = std::chrono::steady_clock;
using Result = SessionBusCheck::Result;

// No answer to these questions comes near this size; a bus that sends more is not answering
// them.
constexpr std::size_t largestMessage = 1u << 20;

// One entry of a D-Bus address: its transport and its keys with their values unescaped.
struct Entry
{
    std::string transport;
    std::vector<std::pair<std::string, std::string>> keys;

    std::optional<std::string> value(const std::string &key) const
    {
        for (const auto &[name, value] : keys)
            if (name == key)
                return value;
        return std::nullopt;
    }
};

std::string unescaped(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<Entry> entriesOf(const std::string &address)
{
    std::vector<Entry> entries;
    std::size_t start = 0;
    while (start <= address.size()) {
        std::size_t end = address.find(';', start);
        if (end == std::string::npos)
            end = address.size();
        const std::string text = address.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos)
            continue;
        Entry entry;
        entry.transport = text.substr(0, colon);
        std::size_t at = colon + 1;
        while (at < text.size()) {
            std::size_t comma = text.find(',', at);
            if (comma == std::string::npos)
                comma = text.size();
            const std::string pair = text.substr(at, comma - at);
            at = comma + 1;
            const std::size_t equals = pair.find('=');
            if (equals != std::string::npos) {
                try {
                    entry.keys.emplace_back(
                        pair.substr(0, equals), unescaped(pair.substr(equals + 1)));
                } catch (...) {
                    // A malformed escape: the bus library refuses the entry too.
                    entry.transport.clear();
                }
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// A message: method calls out, replies in (little-endian out; either order in).
class Message
{
public:
    static std::string Call(std::uint32_t serial, const char *destination, const char *path,
        const char *interface, const char *member, const std::vector<std::string> &arguments)
    {
        Message body;
        for (const std::string &argument : arguments)
            body.string(argument);
        Message out;
        out.bytes_ = { 'l', 1, 0, 1 };
        out.u32(std::uint32_t(body.bytes_.size()));
        out.u32(serial);
        Message fields;
        fields.field(1, 'o', path);
        fields.field(2, 's', interface);
        fields.field(3, 's', member);
        fields.field(6, 's', destination);
        if (!arguments.empty())
            fields.signature(8, std::string(arguments.size(), 's'));
        out.u32(std::uint32_t(fields.bytes_.size()));
        out.bytes_ += fields.bytes_;
        out.align(8);
        return out.bytes_ + body.bytes_;
    }

private:
    void align(std::size_t to)
    {
        while (bytes_.size() % to)
            bytes_ += '\0';
    }
    void u32(std::uint32_t value)
    {
        align(4);
        for (int i = 0; i < 4; ++i)
            bytes_ += char((value >> (8 * i)) & 0xff);
    }
    void string(const std::string &text)
    {
        u32(std::uint32_t(text.size()));
        bytes_ += text;
        bytes_ += '\0';
    }
    void field(char code, char type, const char *text)
    {
        align(8);
        bytes_ += code;
        bytes_ += '\1';
        bytes_ += type;
        bytes_ += '\0';
        string(text);
    }
    void signature(char code, const std::string &types)
    {
        align(8);
        bytes_ += code;
        bytes_ += "\1g";
        bytes_ += '\0';
        bytes_ += char(types.size());
        bytes_ += types;
        bytes_ += '\0';
    }

    std::string bytes_;
};

// What a received message says, as far as these questions need.
struct Reply
{
    int type = 0; // 2: a method's return, 3: an error
    std::uint32_t replySerial = 0;
    std::string body;
    bool little = true;

    std::uint32_t u32(std::size_t at) const
    {
        if (at + 4 > body.size())
            return 0;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t byte = std::uint8_t(body[at + (little ? i : 3 - i)]);
            value |= byte << (8 * i);
        }
        return value;
    }
    // The body's first value as a string, as GetAddress returns it.
    std::string firstString() const
    {
        const std::uint32_t length = u32(0);
        return length <= body.size() - std::min<std::size_t>(body.size(), 4)
            ? body.substr(4, length)
            : std::string();
    }
};

std::uint32_t readU32(const std::string &bytes, std::size_t at, bool little)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(std::uint8_t(bytes[at + (little ? i : 3 - i)])) << (8 * i);
    return value;
}

// A connection to one bus, every wait ending at the deadline.
class Connection
{
public:
    explicit Connection(Clock::time_point deadline)
        : deadline_(deadline)
    { }
    ~Connection()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Connects to the first "unix" entry of `address` that takes the connection.
    Result Open(const std::string &address)
    {
        for (const Entry &entry : entriesOf(address)) {
            if (entry.transport != "unix")
                return Result::unchecked; // the bus library would try this one next
            sockaddr_un name = {};
            name.sun_family = AF_UNIX;
            socklen_t length = 0;
            if (const auto path = entry.value("path");
                path && path->size() < sizeof name.sun_path) {
                std::memcpy(name.sun_path, path->data(), path->size());
                length = socklen_t(offsetof(sockaddr_un, sun_path) + path->size() + 1);
            } else if (const auto abstract = entry.value("abstract");
                       abstract && abstract->size() + 1 < sizeof name.sun_path) {
                std::memcpy(name.sun_path + 1, abstract->data(), abstract->size());
                length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + abstract->size());
            } else {
                return Result::unchecked;
            }
            fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd_ < 0)
                return Result::unchecked;
            if (::connect(fd_, reinterpret_cast<sockaddr *>(&name), length) == 0)
                return Result::answered;
            if (errno == EAGAIN || errno == EINPROGRESS) {
                // A backlog that is full: taken once the bus accepts.
                if (!wait(POLLOUT))
                    return Result::unanswered;
                int error = 0;
                socklen_t size = sizeof error;
                if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                    return Result::answered;
            }
            ::close(fd_);
            fd_ = -1;
        }
        return Result::unchecked;
    }

    // The EXTERNAL authentication, then Hello. `answered` for a refusal too: the bus library
    // gets it as fast.
    Result Authenticate()
    {
        const std::string uid = std::to_string(::getuid());
        std::string hex;
        for (const char c : uid) {
            static const char digits[] = "0123456789abcdef";
            hex += digits[std::uint8_t(c) >> 4];
            hex += digits[std::uint8_t(c) & 15];
        }
        if (!send(std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n"))
            return Result::answered;
        std::string line;
        const Result got = readLine(line);
        if (got != Result::answered || line.rfind("OK ", 0) != 0)
            return got;
        if (!send("BEGIN\r\n"
                + Message::Call(serial_++, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                    "org.freedesktop.DBus", "Hello", {})))
            return Result::answered;
        Reply hello;
        const Result result = ReplyTo(serial_ - 1, &hello);
        accepted_ = result == Result::answered && hello.type == 2;
        return result;
    }

    // Whether the bus took the process in (its Hello was returned).
    bool Accepted() const { return accepted_; }

    std::uint32_t Call(const char *destination, const char *path, const char *interface,
        const char *member, const std::vector<std::string> &arguments)
    {
        const std::uint32_t serial = serial_++;
        if (!send(Message::Call(serial, destination, path, interface, member, arguments)))
            closed_ = true;
        return serial;
    }

    // Waits for the reply to `serial`, keeping it in `reply` when given. A bus that closed the
    // connection answered: the bus library fails as fast.
    Result ReplyTo(std::uint32_t serial, Reply *reply)
    {
        while (!closed_) {
            Reply got;
            const Result read = readMessage(got);
            if (read != Result::answered)
                return read;
            if ((got.type == 2 || got.type == 3) && got.replySerial == serial) {
                if (reply)
                    *reply = std::move(got);
                return Result::answered;
            }
        }
        return Result::answered;
    }

private:
    bool wait(short events)
    {
        for (;;) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd one = { fd_, events, 0 };
            const int ready = ::poll(&one, 1, int(left.count()));
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
    }

    bool send(const std::string &bytes)
    {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t sent = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (sent > 0) {
                at += std::size_t(sent);
            } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
                if (!wait(POLLOUT))
                    return false;
            } else {
                return false;
            }
        }
        return true;
    }

    // Takes `count` more bytes into the buffer; `answered` once they are there, or once the
    // bus closed the connection (closed_).
    Result fill(std::size_t count)
    {
        while (buffer_.size() < count) {
            char piece[4096];
            const ssize_t got = ::recv(fd_, piece, sizeof piece, 0);
            if (got > 0) {
                buffer_.append(piece, std::size_t(got));
            } else if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                if (!wait(POLLIN))
                    return Result::unanswered;
            } else {
                closed_ = true;
                return Result::answered;
            }
        }
        return Result::answered;
    }

    Result readLine(std::string &line)
    {
        for (;;) {
            const std::size_t end = buffer_.find("\r\n");
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return Result::answered;
            }
            if (buffer_.size() > 4096)
                return Result::answered; // not a line of this protocol: refused
            const Result got = fill(buffer_.size() + 1);
            if (got != Result::answered || closed_)
                return got;
        }
    }

    Result readMessage(Reply &reply)
    {
        Result got = fill(16);
        if (got != Result::answered || closed_)
            return got;
        const bool little = buffer_[0] == 'l';
        const std::size_t bodyLength = readU32(buffer_, 4, little);
        const std::size_t fieldsLength = readU32(buffer_, 12, little);
        const std::size_t fieldsEnd = 16 + fieldsLength;
        const std::size_t total = ((fieldsEnd + 7) & ~std::size_t(7)) + bodyLength;
        if (fieldsLength > largestMessage || bodyLength > largestMessage) {
            closed_ = true; // not an answer to these questions
            return Result::answered;
        }
        got = fill(total);
        if (got != Result::answered || closed_)
            return got;
        reply.little = little;
        reply.type = std::uint8_t(buffer_[1]);
        // The header's fields: the reply serial (code 5, "u") is all that is wanted.
        for (std::size_t at = 16; at + 4 <= fieldsEnd;) {
            at = (at + 7) & ~std::size_t(7);
            if (at + 4 > fieldsEnd)
                break;
            const char code = buffer_[at];
            const std::size_t typeLength = std::uint8_t(buffer_[at + 1]);
            if (typeLength != 1)
                break;
            const char type = buffer_[at + 2];
            at += 4;
            if (type == 'u' || type == 's' || type == 'o') {
                at = (at + 3) & ~std::size_t(3);
                if (at + 4 > fieldsEnd)
                    break;
                const std::uint32_t value = readU32(buffer_, at, little);
                if (code == 5 && type == 'u')
                    reply.replySerial = value;
                at += 4 + (type == 'u' ? 0 : std::size_t(value) + 1);
            } else if (type == 'g') {
                at += std::size_t(std::uint8_t(buffer_[at])) + 2;
            } else {
                break;
            }
        }
        reply.body = buffer_.substr((fieldsEnd + 7) & ~std::size_t(7), bodyLength);
        buffer_.erase(0, total);
        return Result::answered;
    }

    Clock::time_point deadline_;
    int fd_ = -1;
    std::uint32_t serial_ = 1;
    std::string buffer_;
    bool closed_ = false;
    bool accepted_ = false;
};

Result askBus(const std::string &address, Connection &bus)
{
    const Result opened = bus.Open(address);
    if (opened != Result::answered)
        return opened;
    return bus.Authenticate();
}

} // namespace

SessionBusCheck::Result SessionBusCheck::AskAccessibilityBus(
    const std::string &address, std::chrono::steady_clock::time_point deadline, std::string &what)
{
    Connection bus(deadline);
    const Result result = askBus(address, bus);
    if (result == Result::unanswered)
        what = "the accessibility bus at " + address;
    return result;
}

SessionBusCheck::Result SessionBusCheck::Ask(
    const std::string &address, std::chrono::steady_clock::time_point deadline, std::string &what)
{
    what = "the session bus at " + address;
    Connection bus(deadline);
    Result result = askBus(address, bus);
    if (result != Result::answered || !bus.Accepted())
        return result; // a refusal is an answer, and the bridge asks no more

    Reply owned;
    result = bus.ReplyTo(bus.Call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "NameHasOwner", { "org.a11y.Bus" }),
        &owned);
    if (result != Result::answered || owned.type != 2 || owned.u32(0) == 0)
        return result;
    // The launcher is there: the bridge asks for both settings, and connects to its bus.
    const std::uint32_t enabled = bus.Call("org.a11y.Bus", "/org/a11y/bus",
        "org.freedesktop.DBus.Properties", "Get", { "org.a11y.Status", "IsEnabled" });
    const std::uint32_t reader = bus.Call("org.a11y.Bus", "/org/a11y/bus",
        "org.freedesktop.DBus.Properties", "Get", { "org.a11y.Status", "ScreenReaderEnabled" });
    const std::uint32_t asked
        = bus.Call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", {});
    Reply given;
    for (const std::uint32_t serial : { enabled, reader, asked }) {
        result = bus.ReplyTo(serial, serial == asked ? &given : nullptr);
        if (result != Result::answered)
            return result;
    }
    const std::string accessibility = given.type == 2 ? given.firstString() : std::string();
    if (accessibility.empty())
        return Result::answered;
    return AskAccessibilityBus(accessibility, deadline, what);
}

} // namespace iniview
