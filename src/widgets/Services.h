#pragma once

namespace tillora {

class Clock;
class Connection;
class Prompter;
class Shell;
struct Session;

// What every window is given: the open database, the seams and the session.
struct Services {
    Connection& db;
    Prompter& prompter;
    const Clock& clock;
    Shell& shell;
    Session& session;
};

} // namespace tillora
