// A Z39.50 server for the tests, on YAZ's frontend server, that answers as
// a script says: records of a given syntax and bytes (GBK, UTF-16, broken
// ones), a delay or a dropped connection in any phase, refusals, and
// Extended Services updates answered by a list of replies. It writes what
// it received to a log beside the script.
//
//   orvelt_scriptedz39 -c SCRIPT tcp:127.0.0.1:PORT
//
// It stays in the foreground (no -D, which would put it in the background
// out of reach of its starter's kill) and, as YAZ's server does unless told
// otherwise, makes one process per connection, so a delay or a drop touches
// only its own connection; each connection reads the script afresh when
// its init comes, so a test may rewrite the script between connections.
// Connections die with the server (PR_SET_PDEATHSIG).
//
// Script lines (values in hex where they are bytes; # starts a comment):
//   records DB SYNTAX FULLFILE [BRIEFFILE]   records of a database; a file
//                                            holds "length\n" and the bytes
//                                            per record
//   hits DB N                                the hit count claimed (else the
//                                            record count)
//   delay PHASE MS                           init, search, present, update
//   drop PHASE [AFTER]                       the connection is dropped in the
//                                            phase, after AFTER answers of it
//   refuse init CODE TEXTHEX
//   update accept TEXTHEX | update refuse CODE TEXTHEX | update silent |
//   update drop                              the replies of the updates of a
//                                            connection in order; the last
//                                            one answers every later update
// Log lines: a kind, then KEY=HEX pairs separated by tabs.

#include <yaz/backend.h>
#include <yaz/diagbib1.h>
#include <yaz/oid_db.h>
#include <yaz/oid_util.h>
#include <yaz/querytowrbuf.h>
#include <yaz/wrbuf.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Database {
  std::string syntax;
  std::vector<std::string> full, brief;
  long hits = -1;
};

struct UpdateReply {
  std::string kind;  // accept, refuse, silent, drop
  int code = 0;
  std::string text;
};

struct Script {
  std::map<std::string, Database> databases;
  std::map<std::string, int> delays;
  std::map<std::string, int> drops;  // phase -> answers given before the drop
  int refuseInitCode = 0;
  std::string refuseInitText;
  std::vector<UpdateReply> updates;
};

Script g_script;
std::string g_logPath;
std::map<std::string, int> g_answered;  // per phase, this connection's
int g_updates = 0;

std::string hex(const std::string &bytes) {
  static const char *digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string unhex(const std::string &text) {
  std::string out;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out += char(std::stoi(text.substr(i, 2), nullptr, 16));
  return out;
}

std::vector<std::string> readRecords(const std::string &path) {
  std::vector<std::string> out;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const long n = std::atol(line.c_str());
    std::string bytes(size_t(n), '\0');
    in.read(bytes.data(), n);
    out.push_back(bytes);
  }
  return out;
}

void readScript(const std::string &path) {
  g_script = Script();
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    if (what.empty() || what[0] == '#') continue;
    if (what == "records") {
      std::string db, syntax, full, brief;
      words >> db >> syntax >> full >> brief;
      Database &d = g_script.databases[db];
      d.syntax = syntax;
      d.full = readRecords(full);
      d.brief = brief.empty() ? d.full : readRecords(brief);
    } else if (what == "hits") {
      std::string db;
      long n = 0;
      words >> db >> n;
      g_script.databases[db].hits = n;
    } else if (what == "delay") {
      std::string phase;
      int ms = 0;
      words >> phase >> ms;
      g_script.delays[phase] = ms;
    } else if (what == "drop") {
      std::string phase;
      int after = 0;
      words >> phase >> after;
      g_script.drops[phase] = after;
    } else if (what == "refuse") {
      std::string phase, text;
      words >> phase >> g_script.refuseInitCode >> text;
      g_script.refuseInitText = unhex(text);
    } else if (what == "update") {
      UpdateReply r;
      words >> r.kind;
      std::string text;
      if (r.kind == "accept") {
        words >> text;
      } else if (r.kind == "refuse") {
        words >> r.code >> text;
      }
      r.text = unhex(text);
      g_script.updates.push_back(r);
    }
  }
}

void logLine(const std::string &kind, const std::vector<std::pair<std::string, std::string>> &kv) {
  std::string line = kind;
  for (const auto &[k, v] : kv) line += "\t" + k + "=" + hex(v);
  line += "\n";
  const int fd = ::open(g_logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

// The phase's delay, then its drop when its turn has come: the process
// ends, and with it the connection.
void phaseBegins(const std::string &phase) {
  auto d = g_script.delays.find(phase);
  if (d != g_script.delays.end() && d->second > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(d->second));
  auto drop = g_script.drops.find(phase);
  if (drop != g_script.drops.end() && g_answered[phase] >= drop->second) {
    logLine("drop", {{"phase", phase}});
    _exit(0);
  }
  ++g_answered[phase];
}

std::string oidText(const Odr_oid *oid) {
  if (!oid) return std::string();
  char buf[OID_STR_MAX];
  return oid_oid_to_dotstring(oid, buf);
}

std::string g_db;  // the database of the last search

int onSearch(void *, bend_search_rr *rr) {
  const std::string db = rr->num_bases > 0 ? rr->basenames[0] : "";
  g_db = db;
  WRBUF w = wrbuf_alloc();
  yaz_query_to_wrbuf(w, rr->query);
  logLine("search", {{"db", db}, {"query", std::string(wrbuf_buf(w), wrbuf_len(w))}});
  wrbuf_destroy(w);
  phaseBegins("search");
  auto it = g_script.databases.find(db);
  if (it == g_script.databases.end()) {
    rr->errcode = YAZ_BIB1_DATABASE_UNAVAILABLE;
    rr->errstring = odr_strdup(rr->stream, db.c_str());
    return 0;
  }
  rr->hits = it->second.hits >= 0 ? it->second.hits : long(it->second.full.size());
  return 0;
}

int onPresent(void *, bend_present_rr *rr) {
  std::string eset;
  if (rr->comp && rr->comp->which == Z_RecordComp_simple &&
      rr->comp->u.simple->which == Z_ElementSetNames_generic)
    eset = rr->comp->u.simple->u.generic;
  logLine("present", {{"start", std::to_string(rr->start)},
                      {"number", std::to_string(rr->number)},
                      {"eset", eset},
                      {"syntax", oidText(rr->format)}});
  phaseBegins("present");
  return 0;
}

int onFetch(void *, bend_fetch_rr *rr) {
  // The set's database: the one the last search named.
  auto it = g_script.databases.find(g_db);
  const Database *d = it == g_script.databases.end() ? nullptr : &it->second;
  if (!d || d->full.empty()) {
    rr->errcode = YAZ_BIB1_PRESENT_REQUEST_OUT_OF_RANGE;
    return 0;
  }
  bool brief = false;
  if (rr->comp && rr->comp->which == Z_RecordComp_simple &&
      rr->comp->u.simple->which == Z_ElementSetNames_generic)
    brief = std::strcmp(rr->comp->u.simple->u.generic, "B") == 0;
  const std::vector<std::string> &set = brief ? d->brief : d->full;
  const std::string &bytes = set[size_t(rr->number - 1) % set.size()];
  rr->len = int(bytes.size());
  rr->record = static_cast<char *>(odr_malloc(rr->stream, bytes.size() + 1));
  std::memcpy(rr->record, bytes.data(), bytes.size());
  rr->record[bytes.size()] = 0;
  Odr_oid *oid = yaz_string_to_oid_odr(yaz_oid_std(), CLASS_RECSYN, d->syntax.c_str(), rr->stream);
  rr->output_format = oid;
  rr->basename = odr_strdup(rr->stream, g_db.c_str());
  return 0;
}

int onUpdate(void *, bend_esrequest_rr *rr) {
  Z_ExtendedServicesRequest *esr = rr->esr;
  std::vector<std::pair<std::string, std::string>> kv;
  Z_External *ext = esr->taskSpecificParameters;
  if (ext && ext->which == Z_External_update && ext->u.update->which == Z_IUUpdate_esRequest) {
    Z_IUUpdateEsRequest *req = ext->u.update->u.esRequest;
    if (req->toKeep) {
      kv.push_back({"db", req->toKeep->databaseName ? req->toKeep->databaseName : ""});
      kv.push_back({"action", std::to_string(req->toKeep->action ? *req->toKeep->action : -1)});
    }
    if (req->notToKeep && req->notToKeep->num > 0) {
      Z_IUSuppliedRecords_elem *e = req->notToKeep->elements[0];
      if (e->correlationInfo && e->correlationInfo->note)
        kv.push_back({"note", e->correlationInfo->note});
      if (e->which == Z_IUSuppliedRecords_elem_opaque && e->u.opaque)
        kv.push_back({"id", std::string(reinterpret_cast<const char *>(e->u.opaque->buf),
                                        size_t(e->u.opaque->len))});
      if (Z_External *r = e->record) {
        kv.push_back({"syntax", oidText(r->direct_reference)});
        if (r->which == Z_External_octet)
          kv.push_back(
              {"record", std::string(reinterpret_cast<const char *>(r->u.octet_aligned->buf),
                                     size_t(r->u.octet_aligned->len))});
      }
    }
  }
  if (esr->userId) kv.push_back({"user", esr->userId});
  logLine("update", kv);
  phaseBegins("update");
  if (g_script.updates.empty()) {
    rr->errcode = YAZ_BIB1_ES_EXTENDED_SERVICE_TYPE_UNSUPP;
    return 0;
  }
  const UpdateReply &reply =
      g_script.updates[std::min<size_t>(g_updates, g_script.updates.size() - 1)];
  ++g_updates;
  if (reply.kind == "drop") _exit(0);
  if (reply.kind == "silent") {
    // Never answered; the connection goes with the server.
    for (;;) pause();
  }
  if (reply.kind == "refuse") {
    rr->errcode = reply.code > 0 ? reply.code : YAZ_BIB1_ES_IMMEDIATE_EXECUTION_FAILED;
    rr->errstring = odr_strdup(rr->stream, reply.text.c_str());
    return 0;
  }
  rr->errcode = 0;
  Z_External *out = static_cast<Z_External *>(odr_malloc(rr->stream, sizeof(Z_External)));
  out->direct_reference = odr_oiddup(rr->stream, yaz_oid_recsyn_xml);
  out->descriptor = nullptr;
  out->indirect_reference = nullptr;
  out->which = Z_External_octet;
  out->u.octet_aligned = odr_create_Odr_oct(rr->stream, reply.text.data(), int(reply.text.size()));
  rr->taskPackageExt = out;
  return 0;
}

void onClose(void *) {}

bend_initresult *onInit(bend_initrequest *q) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  statserv_options_block *cb = statserv_getcontrol();
  g_logPath = std::string(cb->configname) + ".log";
  readScript(cb->configname);
  g_answered.clear();
  g_updates = 0;
  std::vector<std::pair<std::string, std::string>> kv;
  if (q->auth) {
    if (q->auth->which == Z_IdAuthentication_open && q->auth->u.open) {
      kv.push_back({"user", q->auth->u.open});
    } else if (q->auth->which == Z_IdAuthentication_idPass) {
      Z_IdPass *p = q->auth->u.idPass;
      kv.push_back({"user", p->userId ? p->userId : ""});
      kv.push_back({"password", p->password ? p->password : ""});
    }
  }
  kv.push_back({"charneg", q->charneg_request ? "1" : "0"});
  logLine("init", kv);
  auto *r = static_cast<bend_initresult *>(odr_malloc(q->stream, sizeof(bend_initresult)));
  r->errcode = 0;
  r->errstring = nullptr;
  r->handle = &g_script;
  q->bend_search = onSearch;
  q->bend_present = onPresent;
  q->bend_fetch = onFetch;
  q->bend_esrequest = onUpdate;
  q->implementation_name = odr_strdup(q->stream, "orvelt scripted test server");
  phaseBegins("init");
  if (g_script.refuseInitCode) {
    r->errcode = g_script.refuseInitCode;
    r->errstring = odr_strdup(q->stream, g_script.refuseInitText.c_str());
  }
  return r;
}

}  // namespace

int main(int argc, char **argv) {
  return statserv_main(argc, argv, onInit, onClose);
}
