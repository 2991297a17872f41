#pragma once

namespace tamsolen {

// One process-wide T, made on first use (thread-safe) and destroyed at exit.
template <class T>
class SimpleSingleton {
  public:
    static T& Instance() {
        static T instance;
        return instance;
    }
};

}  // namespace tamsolen
