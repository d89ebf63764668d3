/*
 * Runs the gateway simulator. Start checks the options, builds a State holding the Gateway, the
 * recorded requests and the fault list, opens the pseudo-terminal and a wake pipe, and starts
 * Serve on its own thread. Serve reads the master side and unstuffs bytes into frames. For each
 * complete frame, Answer decodes it, lets the Gateway reply, records the request and applies the
 * first matching fault, all under State::mu; Send then writes the resulting Wire with nothing
 * locked. The public accessors take the same mutex. The destructor writes to the wake pipe, which
 * every wait in the serving thread also polls, and joins the thread.
 */
#include "tools/gateway-sim/gateway_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "testsupport/pty_pair.h"
#include "tools/gateway-sim/gateway.h"
#include "vrnconfig/vrnusb/frame.h"
#include "vrnpb/codec.h"

namespace gatewaysim {

// Shared between the Simulator and its serving thread. The thread gets only a raw pointer, so the
// State must outlive it, which ~Simulator ensures by joining before state_ is destroyed.
struct Simulator::State {
  State(const Options& opts, vrnusb::Certificate card)
      : gateway(opts, std::move(card)), on_exchange(opts.on_exchange) {}
  // Closes only the ends that pipe2 actually opened; the -1 initial values skip a pipe that was
  // never created because OpenPty failed earlier.
  ~State() {
    for (int fd : wake) {
      if (fd >= 0) close(fd);
    }
  }

  // Guards gateway, requests and faults, which both the serving thread and the public accessors
  // touch.
  mutable std::mutex mu;
  Gateway gateway;
  std::vector<Request> requests;
  std::vector<Fault> faults;
  // Copied from the Options at construction, so later changes to the caller's Options do not reach
  // the serving thread.
  const std::function<void(const ExchangeTiming&)> on_exchange;

  testsupport::PtyPair pty;  // its slave held, so that a client's close is no hang-up
  // wake[0] is polled by every wait in the serving thread; wake[1] receives the stop byte.
  int wake[2] = {-1, -1};    // written to stop the serving thread
  std::thread thread;
};

namespace {

using vrnpb::USBFRAME;

// Appends strerror(errno), so it must be called right after the failing system call, before
// anything else can change errno.
vrn::Error SystemError(const std::string& what) {
  return vrn::Error::New("gateway-sim: " + what + ": " + std::strerror(errno));
}

// The pty is moved into State only after both its opening and HoldSlaveRaw succeed; O_CLOEXEC
// keeps the wake pipe out of child processes.
vrn::Error OpenPty(Simulator::State* s) {
  auto [pty, err] = testsupport::PtyPair::Open();
  if (!err) err = pty.HoldSlaveRaw();
  if (err) return vrn::Error::New("gateway-sim: " + err.text());
  s->pty = std::move(pty);
  if (pipe2(s->wake, O_CLOEXEC) != 0) return SystemError("pipe");
  return {};
}

// What goes on the wire for one request.
struct Wire {
  // The complete reply as written. Empty means nothing is sent, which is how kSilence withholds
  // the reply.
  std::string bytes;
  std::size_t chunk = 0;  // 0: one write
  std::chrono::milliseconds pause{0};
  std::chrono::milliseconds delay{0};  // before the first write
  // Set only by kHangUp; Send then closes the terminal instead of writing.
  bool hang_up = false;
};

// A fault with neither filter matches every request, decoded or not. A method filter never matches
// an undecodable request, and from_block also needs an ftp field: from_block 1 skips FTP block 0
// and matches blocks 1, 2 and on.
bool Matches(const Fault& f, const Request& req) {
  if (f.method && (!req.decoded || req.frame.requestmethod() != *f.method)) return false;
  if (f.from_block &&
      (!req.decoded || !req.frame.has_ftp() || req.frame.ftp().seqnum() < *f.from_block)) {
    return false;
  }
  return true;
}

// Takes the first fault that matches req, using up one of its hits.
std::optional<Fault> TakeFault(std::vector<Fault>* faults, const Request& req) {
  // The fault is copied before its count drops, so the caller gets it unchanged. With times 2, the
  // first hit leaves 1 and the second erases it; kEvery is never decremented. Returning right
  // after erase keeps the loop from using the invalidated iterator.
  for (auto it = faults->begin(); it != faults->end(); ++it) {
    if (!Matches(*it, req)) continue;
    Fault hit = *it;
    if (it->times != Fault::kEvery && --it->times <= 0) faults->erase(it);
    return hit;
  }
  return std::nullopt;
}

// Leaves requestMethod and responseCode in place, so kNoPayload changes only the payload fields.
void ClearPayload(USBFRAME* reply) {
  reply->clear_status();
  reply->clear_config();
  reply->clear_ftp();
  reply->clear_cmd();
  reply->clear_gencert();
  reply->clear_rawcert();
  reply->clear_signcert();
}

// If marshalling fails the result is empty, so nothing goes on the wire.
std::string Frame(const USBFRAME& reply) {
  auto [body, err] = vrnpb::Marshal(reply);
  return err ? std::string() : vrnusb::StuffFrame(body);
}

// Actions that only edit the reply break out of the switch and are framed at the end. kSilence,
// kGarbage, kRawReply and kHangUp return early, so the gateway's reply is never framed for them.
Wire Apply(const Fault& f, const Request& req, USBFRAME* reply) {
  Wire wire;
  switch (f.action) {
    case Fault::kResponseCode:
      if (f.code) {
        reply->set_responsecode(*f.code);
      } else {
        reply->clear_responsecode();
      }
      break;
    case Fault::kNoResponseCode:
      reply->clear_responsecode();
      break;
    case Fault::kWrongSeqNum:
      // Both fields come from the request, so this also creates an ftp field in a reply that had
      // none; a request for block 1 gets seqNum 2.
      reply->mutable_ftp()->set_filename(req.frame.ftp().filename());
      reply->mutable_ftp()->set_seqnum(req.frame.ftp().seqnum() + 1);
      break;
    case Fault::kNoPayload:
      ClearPayload(reply);
      break;
    case Fault::kSilence:
      return wire;
    case Fault::kGarbage:
      wire.bytes = "\xFF\xFF\xFF\x7E";
      return wire;
    case Fault::kRawReply:
      wire.bytes = f.bytes;
      return wire;
    case Fault::kSplitWrites:
      // A chunk of 0 becomes 1, because 0 in Wire means a single write.
      wire.chunk = f.chunk == 0 ? 1 : f.chunk;
      wire.pause = f.pause;
      break;
    case Fault::kLateReply:
      wire.delay = f.pause;
      break;
    case Fault::kHangUp:
      wire.hang_up = true;
      return wire;
  }
  wire.bytes = Frame(*reply);
  return wire;
}

// Records the request, lets the gateway answer it and applies any fault.
// timing gets the request's kind and block number.
Wire Answer(Simulator::State* s, std::string body, ExchangeTiming* timing) {
  // Decoding, handling, fault selection and recording all run under mu, so accessors never see a
  // request recorded without its effects on the gateway.
  std::lock_guard lock(s->mu);
  Request req;
  req.body = std::move(body);
  // Unmarshal returns an error, so decoded is its negation. A failed decode may leave the frame
  // partly filled; Clear keeps Request::frame empty in that case.
  req.decoded = !vrnpb::Unmarshal(req.body, &req.frame);
  if (!req.decoded) req.frame.Clear();
  USBFRAME reply;
  if (req.decoded) {
    reply = s->gateway.Handle(req.frame);
  } else {
    reply.set_requestmethod(USBFRAME::UNKNOWN_METHOD);
    reply.set_responsecode(USBFRAME::ERROR_BAD_REQUEST);
  }
  // For an undecodable request these are read from the cleared frame, so both are 0; seq_num is
  // also 0 for a request without ftp.
  timing->method = req.frame.requestmethod();
  timing->seq_num = req.frame.ftp().seqnum();
  std::optional<Fault> fault = TakeFault(&s->faults, req);
  // The fault is looked up after the gateway has handled the request, so a faulty reply never
  // undoes what the request changed.
  Wire wire = fault ? Apply(*fault, req, &reply) : Wire{Frame(reply)};
  // Recorded last, after Matches has read req.
  s->requests.push_back(std::move(req));
  return wire;
}

// Waits until fd is ready for events or the simulator is stopped; false
// when stopped or on a poll failure.
bool WaitFor(const Simulator::State& s, int fd, short events) {
  // Blocks with no timeout. A readable wake pipe wins over a ready fd in the same round, so a stop
  // is honoured even while the client keeps the terminal busy. EINTR restarts the poll.
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {s.wake[0], POLLIN, 0}};
    int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || fds[1].revents != 0) return false;
    if (fds[0].revents != 0) return true;
  }
}

// Waits for pause; true when the simulator was stopped meanwhile.
bool StoppedWithin(const Simulator::State& s, std::chrono::milliseconds pause) {
  // A pause of 0 only checks the pipe; a poll error counts as not stopped.
  pollfd p{s.wake[0], POLLIN, 0};
  return poll(&p, 1, static_cast<int>(pause.count())) > 0;
}

// Loops over short writes. On EAGAIN or EINTR it waits until the master accepts data or the
// simulator stops; any other error gives false.
bool WriteAll(const Simulator::State& s, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(s.pty.master(), data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
    } else if (errno == EAGAIN || errno == EINTR) {
      if (!WaitFor(s, s.pty.master(), POLLOUT)) return false;
    } else {
      return false;
    }
  }
  return true;
}

void HangUp(Simulator::State* s) {
  std::lock_guard lock(s->mu);
  s->pty.HangUp();
}

// False when the simulator has to stop serving.
bool Send(Simulator::State* s, const Wire& wire) {
  // Returning false makes Serve stop and skip on_exchange for this request.
  if (wire.hang_up) {
    HangUp(s);
    return false;
  }
  // A zero delay passes straight through; a stop during a longer delay drops the reply.
  if (StoppedWithin(*s, wire.delay)) return false;
  if (wire.chunk == 0) return WriteAll(*s, wire.bytes);
  std::string_view rest = wire.bytes;
  // With chunk 2, a 7-byte reply goes out as 2, 2, 2 and 1 bytes, each followed by the pause, the
  // last one included.
  while (!rest.empty()) {
    std::size_t n = std::min(wire.chunk, rest.size());
    if (!WriteAll(*s, rest.substr(0, n))) return false;
    rest.remove_prefix(n);
    // Written apart in time, so that the reader receives them in pieces.
    if (StoppedWithin(*s, wire.pause)) return false;
  }
  return true;
}

// Runs until a stop, a read of end of file or error, or a failed Send. Several frames in one read
// are answered in order, each before the bytes after it are examined, and all of them share that
// read's received time.
void Serve(Simulator::State* s) {
  vrnusb::FrameUnstuffer unstuffer;
  char buf[4096];
  while (WaitFor(*s, s->pty.master(), POLLIN)) {
    ssize_t n = read(s->pty.master(), buf, sizeof buf);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return;
    ExchangeTiming timing{.received = std::chrono::steady_clock::now()};
    for (ssize_t i = 0; i < n; ++i) {
      // Bytes only accumulate until Push reports a complete frame.
      if (!unstuffer.Push(static_cast<unsigned char>(buf[i]))) continue;
      Wire wire = Answer(s, unstuffer.body(), &timing);
      // A fresh unstuffer, so the next frame starts empty.
      unstuffer = vrnusb::FrameUnstuffer();
      if (!Send(s, wire)) return;
      timing.replied = std::chrono::steady_clock::now();
      // Called with mu released, since Answer's lock ended when it returned.
      if (s->on_exchange) s->on_exchange(timing);
    }
  }
}

}  // namespace

vrnpb::STATUS DefaultStatus() {
  vrnpb::STATUS st;
  st.set_version("2.4.1");
  st.set_time("2026-01-01T00:00:00Z");
  st.set_ip("192.168.7.2");
  st.set_isnetworkconnected(true);
  st.set_linkcode("LC-123456");
  st.set_linkcodeexpiration(15);
  st.set_serialnumber("VRN-SIM-0001");
  st.set_osname("Linux");
  st.set_osversion("5.15");
  return st;
}

// Both options are checked before anything is opened, so a bad path fails without starting a
// thread. The serving thread starts only after OpenPty succeeded.
vrn::Result<std::unique_ptr<Simulator>> Simulator::Start(const Options& opts) {
  vrnusb::Certificate card;
  if (!opts.card_cert_path.empty()) {
    auto [cert, err] = ReadPemCertificate(opts.card_cert_path);
    if (err) return {nullptr, vrn::Error::New("gateway-sim: " + err.text())};
    card = std::move(cert);
  }
  struct stat st;
  // An empty files_dir skips the check; the file store then stays in memory.
  if (!opts.files_dir.empty() && (stat(opts.files_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    return {nullptr, vrn::Error::New("gateway-sim: not a directory: " + opts.files_dir)};
  }
  auto state = std::make_unique<State>(opts, std::move(card));
  if (auto err = OpenPty(state.get())) return {nullptr, err};
  state->thread = std::thread(Serve, state.get());
  return {std::unique_ptr<Simulator>(new Simulator(std::move(state))), {}};
}

Simulator::Simulator(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Any byte on the wake pipe stops the serving thread. Joining before state_ is destroyed keeps the
// thread from touching a freed State.
Simulator::~Simulator() {
  char stop = 1;
  (void)!write(state_->wake[1], &stop, 1);
  state_->thread.join();
}

const std::string& Simulator::slave_path() const { return state_->pty.slave_path(); }

void Simulator::AddFault(Fault fault) {
  std::lock_guard lock(state_->mu);
  state_->faults.push_back(std::move(fault));
}

void Simulator::ClearFaults() {
  std::lock_guard lock(state_->mu);
  state_->faults.clear();
}

// A copy taken under mu, so the caller holds a snapshot that the serving thread cannot change.
std::vector<Request> Simulator::requests() const {
  std::lock_guard lock(state_->mu);
  return state_->requests;
}

vrnpb::CONFIG Simulator::config() const {
  std::lock_guard lock(state_->mu);
  return state_->gateway.config;
}

void Simulator::set_config(const vrnpb::CONFIG& config) {
  std::lock_guard lock(state_->mu);
  state_->gateway.config = config;
}

void Simulator::set_status(const vrnpb::STATUS& status) {
  std::lock_guard lock(state_->mu);
  state_->gateway.status = status;
}

std::optional<std::string> Simulator::file(const std::string& name) const {
  std::lock_guard lock(state_->mu);
  return state_->gateway.files->Get(name);
}

void Simulator::put_file(const std::string& name, const std::string& data) {
  std::lock_guard lock(state_->mu);
  (void)state_->gateway.files->Put(name, data);
}

std::vector<std::string> Simulator::updates() const {
  std::lock_guard lock(state_->mu);
  return state_->gateway.updates;
}

int Simulator::reboots() const {
  std::lock_guard lock(state_->mu);
  return state_->gateway.reboots;
}

int Simulator::restarts() const {
  std::lock_guard lock(state_->mu);
  return state_->gateway.restarts;
}

std::string Simulator::certificate() const {
  std::lock_guard lock(state_->mu);
  return state_->gateway.certs.certificate();
}

}  // namespace gatewaysim
