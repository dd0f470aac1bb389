import assert from "node:assert/strict";
import { spawn, type ChildProcess } from "node:child_process";
import { once } from "node:events";
import { fileURLToPath } from "node:url";
import { describe, it } from "node:test";
import { DEMO_EMAIL, DEMO_PASSWORD } from "./helpers.ts";

const root = fileURLToPath(new URL("..", import.meta.url));

function launch(args: string[]): { child: ChildProcess; output: () => string } {
  const child = spawn(process.execPath, ["--import", "tsx", "src/main.ts", ...args], { cwd: root, stdio: ["ignore", "pipe", "pipe"] });
  let text = "";
  child.stdout?.on("data", (c: Buffer) => (text += c.toString()));
  child.stderr?.on("data", (c: Buffer) => (text += c.toString()));
  return { child, output: () => text };
}

async function waitFor(output: () => string, pattern: RegExp): Promise<RegExpExecArray> {
  for (let i = 0; i < 200; i++) {
    const match = pattern.exec(output());
    if (match) return match;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`not seen: ${pattern} in ${output()}`);
}

describe("command line", () => {
  it("starts on loopback, prints one line per request without secrets, honours the token lifetime, and stops on SIGTERM", async () => {
    const { child, output } = launch(["--port", "0", "--control-port", "0", "--access-ttl-seconds", "1"]);
    try {
      const [, origin] = await waitFor(output, /demo CRM server on (http:\/\/127\.0\.0\.1:\d+)/);
      const login = await fetch(`${origin}/api/v1/auth/login`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ email: DEMO_EMAIL, password: DEMO_PASSWORD, deviceId: "desktop" }),
      });
      const pair = (await login.json()) as { accessToken: string; expiresIn: number };
      assert.equal(pair.expiresIn, 1);
      const auth = { headers: { Authorization: `Bearer ${pair.accessToken}` } };
      assert.equal((await fetch(`${origin}/api/v1/leads?status=New&page=1&pageSize=20`, auth)).status, 200);
      await new Promise((r) => setTimeout(r, 1100));
      assert.equal((await fetch(`${origin}/api/v1/profile`, auth)).status, 401, "the access token has expired");
      await waitFor(output, /GET \/api\/v1\/profile 401/);
      const text = output();
      assert.match(text, /POST \/api\/v1\/auth\/login 200 \d+ms/);
      assert.match(text, /GET \/api\/v1\/leads 200/);
      for (const secret of [DEMO_PASSWORD, pair.accessToken, "status=New"]) assert.ok(!text.includes(secret), `stdout shows no ${secret}`);
    } finally {
      child.kill("SIGTERM");
    }
    const [code] = await once(child, "exit");
    assert.equal(code, 0);
    assert.match(output(), /SIGTERM: stopping/);
  });

  it("prints nothing per request with --quiet and refuses unknown arguments", async () => {
    const quiet = launch(["--port", "0", "--control-port", "0", "--quiet"]);
    const [, origin] = await waitFor(quiet.output, /on (http:\/\/127\.0\.0\.1:\d+)/);
    assert.equal((await fetch(`${origin}/api/v1/profile`)).status, 401);
    quiet.child.kill("SIGINT");
    assert.deepEqual(await once(quiet.child, "exit"), [0, null]);
    assert.ok(!quiet.output().includes("GET /api/v1/profile"));

    const wrong = launch(["--port", "0", "--listen", "0.0.0.0"]);
    const [code] = await once(wrong.child, "exit");
    assert.equal(code, 2);
    assert.match(wrong.output(), /unknown argument --listen/);
  });
});
