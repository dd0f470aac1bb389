// Everything a handler may touch: the data, the sessions, the test harness and
// the server's own loopback address (for the URLs of served files).
import type { Sessions } from "./auth/sessions.ts";
import type { Harness } from "./control/harness.ts";
import type { Store } from "./store.ts";

export interface App {
  store: Store;
  sessions: Sessions;
  harness: Harness;
  /** "http://127.0.0.1:<port>", filled in once the API server listens. */
  origin: string;
  /**
   * Closes the API port (connections are refused, as from a server that is
   * down) or opens it again on the same port; data and sessions stay.
   */
  setOffline?: (offline: boolean) => Promise<void>;
}
