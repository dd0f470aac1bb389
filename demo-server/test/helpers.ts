// A real server on free loopback ports per test file, and small HTTP helpers.
import assert from "node:assert/strict";
import { startDemoServer, type RunningServer } from "../src/start.ts";

export const DEMO_EMAIL = "demo@velmar.ru";
export const DEMO_PASSWORD = "demo1234";

export interface Answer {
  status: number;
  // Answers are JSON of many shapes; tests check them field by field.
  json: any;
  text: string;
  headers: Headers;
}

export interface CallOptions {
  body?: unknown;
  token?: string | null;
  /** A body sent exactly as given (no JSON encoding). */
  raw?: string | FormData;
}

export class TestServer {
  token = "";

  constructor(readonly running: RunningServer) {}

  static async start(accessTtlSeconds = 900): Promise<TestServer> {
    const server = new TestServer(await startDemoServer({ port: 0, controlPort: 0, accessTtlSeconds, quiet: true }));
    server.token = (await server.signIn()).accessToken;
    return server;
  }

  get origin(): string {
    return this.running.origin;
  }

  async call(method: string, path: string, options: CallOptions = {}): Promise<Answer> {
    const headers: Record<string, string> = {};
    const token = options.token === undefined ? this.token : options.token;
    if (token) headers.Authorization = `Bearer ${token}`;
    let body: string | FormData | undefined;
    if (options.raw !== undefined) {
      body = options.raw;
      if (typeof options.raw === "string") headers["Content-Type"] = "application/json";
    } else if (options.body !== undefined) {
      body = JSON.stringify(options.body);
      headers["Content-Type"] = "application/json";
    }
    const res = await fetch(this.origin + path, { method, headers, body, redirect: "manual" });
    return read(res);
  }

  get = (path: string, token?: string | null) => this.call("GET", path, { token });
  post = (path: string, body?: unknown) => this.call("POST", path, { body });
  put = (path: string, body?: unknown) => this.call("PUT", path, { body });
  patch = (path: string, body?: unknown) => this.call("PATCH", path, { body });
  del = (path: string) => this.call("DELETE", path);

  async upload(path: string, fileName: string, type: string, data: Buffer, field = "file"): Promise<Answer> {
    const form = new FormData();
    form.append(field, new Blob([new Uint8Array(data)], { type }), fileName);
    return this.call("POST", path, { raw: form });
  }

  async signIn(email = DEMO_EMAIL, password = DEMO_PASSWORD): Promise<{ accessToken: string; refreshToken: string }> {
    const answer = await this.call("POST", "/api/v1/auth/login", { body: { email, password, deviceId: "desktop" }, token: null });
    assert.equal(answer.status, 200, answer.text);
    return answer.json;
  }

  async control(method: string, path: string, body?: unknown): Promise<Answer> {
    const res = await fetch(this.running.controlOrigin + path, {
      method,
      headers: body === undefined ? {} : { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return read(res);
  }

  close(): Promise<void> {
    return this.running.close();
  }
}

async function read(res: Response): Promise<Answer> {
  const text = await res.text();
  let json: unknown = undefined;
  try {
    json = text === "" ? undefined : JSON.parse(text);
  } catch {
    json = undefined;
  }
  return { status: res.status, json, text, headers: res.headers };
}

/** Asserts a 422 whose detail names the field. */
export function assertRefused(answer: Answer, field: string, status = 422): void {
  assert.equal(answer.status, status, `expected ${status} for «${field}», got ${answer.status}: ${answer.text}`);
  assert.equal(typeof answer.json?.detail, "string", answer.text);
  assert.ok(answer.json.detail.includes(`«${field}»`), `detail should name «${field}»: ${answer.json.detail}`);
}

/** Bytes of a 1×1 PNG. */
export const PNG = Buffer.from(
  "89504e470d0a1a0a0000000d4948445200000001000000010806000000" +
    "1f15c4890000000d49444154789c6360f80f000001010100189dd1e40000000049454e44ae426082",
  "hex",
);
