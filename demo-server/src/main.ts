// Command line: --port 8787 --control-port 8788 [--access-ttl-seconds N] [--quiet]
import { startDemoServer, type StartOptions } from "./start.ts";

const USAGE = "usage: demo-server --port N --control-port N [--access-ttl-seconds N] [--quiet]";

function parseArgs(argv: string[]): StartOptions {
  const options: StartOptions = { port: 8787, controlPort: 8788, accessTtlSeconds: 900, quiet: false };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    const number = (name: string, min: number): number => {
      const text = argv[++i];
      const value = Number(text);
      if (text === undefined || !Number.isInteger(value) || value < min || value > 65535 * 1000) {
        throw new Error(`${name} needs a whole number (got ${text ?? "nothing"})`);
      }
      return value;
    };
    if (arg === "--port") options.port = number(arg, 0);
    else if (arg === "--control-port") options.controlPort = number(arg, 0);
    else if (arg === "--access-ttl-seconds") options.accessTtlSeconds = number(arg, 1);
    else if (arg === "--quiet") options.quiet = true;
    else throw new Error(`unknown argument ${arg}`);
  }
  if (options.port !== 0 && options.port === options.controlPort) throw new Error("--port and --control-port must differ");
  return options;
}

async function main(): Promise<void> {
  let options: StartOptions;
  try {
    options = parseArgs(process.argv.slice(2));
  } catch (err) {
    process.stderr.write(`${(err as Error).message}\n${USAGE}\n`);
    process.exit(2);
  }
  const server = await startDemoServer(options);
  process.stdout.write(
    `demo CRM server on ${server.origin} (test controls on ${server.controlOrigin}, access tokens live ${options.accessTtlSeconds} s)\n`,
  );
  let stopping = false;
  const stop = (signal: string) => {
    if (stopping) return;
    stopping = true;
    process.stdout.write(`${signal}: stopping\n`);
    server.close().then(() => process.exit(0));
  };
  process.on("SIGINT", () => stop("SIGINT"));
  process.on("SIGTERM", () => stop("SIGTERM"));
}

main().catch((err: unknown) => {
  process.stderr.write(`demo server failed to start: ${err instanceof Error ? err.message : String(err)}\n`);
  process.exit(1);
});
