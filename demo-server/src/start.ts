// Starts the API server and the control server on loopback.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import type { App } from "./app.ts";
import { Sessions } from "./auth/sessions.ts";
import { Harness } from "./control/harness.ts";
import { controlHandler } from "./control/server.ts";
import { apiHandler } from "./http/server.ts";
import { buildRouter } from "./routes.ts";
import { Store } from "./store.ts";

export const HOST = "127.0.0.1";

export interface StartOptions {
  port: number;
  controlPort: number;
  accessTtlSeconds: number;
  quiet: boolean;
}

export interface RunningServer {
  app: App;
  origin: string;
  controlOrigin: string;
  close(): Promise<void>;
}

function listen(server: Server, port: number): Promise<number> {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, HOST, () => resolve((server.address() as AddressInfo).port));
  });
}

function close(server: Server): Promise<void> {
  return new Promise((resolve) => {
    server.close(() => resolve());
    server.closeAllConnections();
  });
}

export async function startDemoServer(options: StartOptions): Promise<RunningServer> {
  const app: App = {
    store: new Store(),
    sessions: new Sessions(options.accessTtlSeconds),
    harness: new Harness(),
    origin: "",
  };
  const api = createServer(apiHandler(app, buildRouter(), { quiet: options.quiet }));
  const control = createServer(controlHandler(app));
  const port = await listen(api, options.port);
  app.origin = `http://${HOST}:${port}`;
  let reachable = true;
  app.setReachable = async (up) => {
    if (up === reachable) return;
    reachable = up;
    if (up) await listen(api, port);
    else await close(api);
  };
  let controlPort: number;
  try {
    controlPort = await listen(control, options.controlPort);
  } catch (err) {
    await close(api);
    throw err;
  }
  return {
    app,
    origin: app.origin,
    controlOrigin: `http://${HOST}:${controlPort}`,
    close: async () => {
      await Promise.all([reachable ? close(api) : Promise.resolve(), close(control)]);
    },
  };
}
