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
   * Takes the API server off its port (every connection closed, new ones
   * refused) or puts it back, keeping data and sessions: a server out of
   * reach, for the offline tests. Set once the server listens.
   */
  setReachable?: (reachable: boolean) => Promise<void>;
}
