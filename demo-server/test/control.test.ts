import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import { DEMO_EMAIL, DEMO_PASSWORD, PNG, TestServer } from "./helpers.ts";

let server: TestServer;
before(async () => {
  server = await TestServer.start();
});
beforeEach(() => server.control("POST", "/control/reset"));
after(() => server.close());

describe("test controls", () => {
  it("offline refuses connections on the API port and keeps data and sessions for when it is back", async () => {
    await server.post("/api/v1/tasks", { title: "x", description: null, priority: "Low", dueAt: null, assignedToUserId: null, relatedObjectId: null });
    assert.deepEqual((await server.control("POST", "/control/offline", { offline: true })).json, { offline: true });
    await assert.rejects(fetch(`${server.origin}/api/v1/tasks?page=1&pageSize=20`), (err: Error & { cause?: { code?: string } }) => {
      assert.equal(err.cause?.code, "ECONNREFUSED");
      return true;
    });
    assert.equal((await server.control("POST", "/control/offline", { offline: true })).status, 200, "twice is fine");
    await server.control("POST", "/control/offline", { offline: false });
    const back = await server.get("/api/v1/tasks?page=1&pageSize=20");
    assert.equal(back.status, 200, "the same token still signs the request");
    assert.equal(back.json.total, 51);
    assert.equal((await server.control("POST", "/control/offline", { offline: "yes" })).status, 400);
  });

  it("reset puts back the seed and keeps the session", async () => {
    await server.del("/api/v1/objects/1");
    await server.post("/api/v1/tasks", { title: "x", description: null, priority: "Low", dueAt: null, assignedToUserId: null, relatedObjectId: null });
    assert.equal((await server.control("POST", "/control/reset")).status, 200);
    assert.equal((await server.get("/api/v1/objects/1")).status, 200);
    assert.equal((await server.get("/api/v1/tasks?page=1&pageSize=20")).json.total, 50);
    const created = await server.post("/api/v1/tasks", { title: "y", description: null, priority: "Low", dueAt: null, assignedToUserId: null, relatedObjectId: null });
    assert.equal(created.json.id, 51, "ids start over too");
  });

  it("logs method, path, query in order and the body with secrets masked", async () => {
    await server.call("POST", "/api/v1/auth/login", { body: { email: DEMO_EMAIL, password: DEMO_PASSWORD, deviceId: "desktop" }, token: null });
    await server.get("/api/v1/leads?status=New&manager=3&page=1&pageSize=20");
    await server.patch("/api/v1/roles/4/permission", { key: "leads.delete", scope: 3 });
    const log = (await server.control("GET", "/control/log")).json;
    assert.equal(log.length, 3);
    assert.deepEqual(log[0].body, { email: DEMO_EMAIL, password: "***", deviceId: "desktop" });
    assert.equal(log[0].bearer, false);
    assert.deepEqual(log[1].query, [["status", "New"], ["manager", "3"], ["page", "1"], ["pageSize", "20"]]);
    assert.equal(log[1].path, "/api/v1/leads");
    assert.equal(log[1].status, 200);
    assert.deepEqual(log[2].body, { key: "leads.delete", scope: 3 }, "a permission key is not a secret");
    const since = (await server.control("GET", `/control/log?since=${log[1].seq}`)).json;
    assert.equal(since.length, 1);
    const text = JSON.stringify(log);
    assert.ok(!text.includes(DEMO_PASSWORD) && !text.includes(server.token), "no secret in the log");
  });

  it("logs uploads as a list of parts", async () => {
    await server.upload("/api/v1/objects/1/photos", "a.png", "image/png", Buffer.from([137, 80, 78, 71]));
    const [entry] = (await server.control("GET", "/control/log?path=/api/v1/objects/1/photos")).json;
    assert.deepEqual(entry.body, { multipart: [{ field: "file", fileName: "a.png", contentType: "image/png", size: 4 }] });
  });

  it("fails the next matching requests with the given status and body", async () => {
    await server.control("POST", "/control/fail", { count: 2, status: 503, body: { detail: "Техработы" }, path: "/api/v1/profile" });
    await server.control("POST", "/control/fail", { status: 500, body: "plain words", pathPrefix: "/api/v1/team" });
    const other = await server.get("/api/v1/dashboard");
    assert.equal(other.status, 200, "other paths are untouched");
    for (let i = 0; i < 2; i++) {
      const failed = await server.get("/api/v1/profile");
      assert.deepEqual([failed.status, failed.json], [503, { detail: "Техработы" }]);
    }
    assert.equal((await server.get("/api/v1/profile")).status, 200, "only the next two");
    const plain = await server.get("/api/v1/team/members");
    assert.deepEqual([plain.status, plain.text, plain.headers.get("content-type")], [500, "plain words", "text/plain; charset=utf-8"]);
    assert.deepEqual((await server.control("GET", "/control/fail")).json, []);
    const log = (await server.control("GET", "/control/log?path=/api/v1/profile")).json;
    assert.deepEqual(log.map((e: { status: number }) => e.status), [503, 503, 200], "failed requests are logged too");
  });

  it("adds latency to the matching requests", async () => {
    await server.control("POST", "/control/latency", { ms: 300, path: "/api/v1/profile" });
    let started = performance.now();
    await server.get("/api/v1/profile");
    assert.ok(performance.now() - started >= 290, "the profile waits");
    started = performance.now();
    await server.get("/api/v1/billing/plans");
    assert.ok(performance.now() - started < 290, "other paths do not");
  });

  it("reads matching bodies slowly; an upload given up half-way is logged as cut and leaves no photo", async () => {
    const PHOTOS = "/api/v1/objects/1/photos";
    const before = (await server.get(PHOTOS)).json;
    await server.control("POST", "/control/body-rate", { bytesPerSecond: 4_000_000, path: PHOTOS });
    let started = performance.now();
    assert.equal((await server.upload(PHOTOS, "медленно.png", "image/png", Buffer.concat([PNG, Buffer.alloc(2_000_000)]))).status, 201);
    assert.ok(performance.now() - started >= 450, `the body took its time: ${performance.now() - started} ms`);
    started = performance.now();
    await server.get("/api/v1/objects/1");
    assert.ok(performance.now() - started < 450, "other paths do not");

    // More than the connection's buffers hold, so the abort comes while the body is on its way.
    const form = new FormData();
    form.append("file", new Blob([PNG, Buffer.alloc(40_000_000)], { type: "image/png" }), "большое.png");
    const abort = new AbortController();
    const sent = fetch(server.origin + PHOTOS, { method: "POST", headers: { Authorization: `Bearer ${server.token}` }, body: form, signal: abort.signal });
    await new Promise((resolve) => setTimeout(resolve, 300));
    abort.abort();
    await assert.rejects(sent);
    let cut: { status: number | null; body: unknown }[] = [];
    // What was already on its way is read first, at the same pace.
    for (let tries = 0; tries < 500 && cut.length === 0; tries += 1) {
      await new Promise((resolve) => setTimeout(resolve, 20));
      cut = (await server.control("GET", `/control/log?path=${PHOTOS}`)).json.filter((e: { status: number }) => e.status === 499);
    }
    assert.deepEqual(cut.map((e) => [e.status, e.body]), [[499, null]]);
    await server.control("POST", "/control/body-rate", { bytesPerSecond: 0 });
    const after = (await server.get(PHOTOS)).json as { fileName: string }[];
    assert.deepEqual(after.map((p) => p.fileName), [...before.map((p: { fileName: string }) => p.fileName), "медленно.png"]);
  });

  it("logs a request whose client left before the answer as 499", async () => {
    await server.control("POST", "/control/latency", { ms: 400, path: "/api/v1/profile" });
    const since = ((await server.control("GET", "/control/log")).json as Array<{ seq: number }>).at(-1)?.seq ?? 0;
    const left = new AbortController();
    const asking = fetch(server.origin + "/api/v1/profile", { headers: { Authorization: `Bearer ${server.token}` }, signal: left.signal });
    await new Promise((resolve) => setTimeout(resolve, 100));
    left.abort();
    await assert.rejects(asking);
    await new Promise((resolve) => setTimeout(resolve, 500));
    await server.get("/api/v1/profile");
    const log = (await server.control("GET", `/control/log?since=${since}&path=/api/v1/profile`)).json as Array<{ status: number }>;
    assert.deepEqual(log.map((e) => e.status), [499, 200], "the one that waited is answered as usual");
    await server.control("POST", "/control/latency", { ms: 0 });
  });

  it("expires access tokens and revokes sessions", async () => {
    const pair = await server.signIn();
    assert.deepEqual((await server.control("POST", "/control/expire-access-tokens")).status, 200);
    assert.equal((await server.get("/api/v1/profile", pair.accessToken)).status, 401);
    const renewed = await server.call("POST", "/api/v1/auth/refresh", { body: { refreshToken: pair.refreshToken, deviceId: "desktop" }, token: null });
    assert.equal(renewed.status, 200);
    await server.control("POST", "/control/revoke-sessions");
    assert.equal((await server.get("/api/v1/profile", renewed.json.accessToken)).status, 401);
    const refused = await server.call("POST", "/api/v1/auth/refresh", { body: { refreshToken: renewed.json.refreshToken, deviceId: "desktop" }, token: null });
    assert.equal(refused.status, 401);
    server.token = (await server.signIn()).accessToken;
  });

  it("refuses unknown controls and wrong arguments", async () => {
    assert.equal((await server.control("POST", "/control/explode")).status, 404);
    assert.equal((await server.control("POST", "/control/fail", { count: -1 })).status, 400);
    assert.equal((await server.control("GET", "/control/health")).json.ok, true);
  });

  it("plays broken answers once, then answers normally", async () => {
    const path = "/api/v1/objects/1";
    const wire = async () => {
      const res = await fetch(server.origin + path, { headers: { Authorization: `Bearer ${server.token}` } });
      return { status: res.status, type: res.headers.get("content-type") ?? "", text: await res.text() };
    };
    const fault = (body: Record<string, unknown>) => server.control("POST", "/control/fault", { path, ...body });

    await fault({ kind: "html", status: 503 });
    const html = await wire();
    assert.equal(html.status, 503);
    assert.ok(html.type.startsWith("text/html") && html.text.startsWith("<html>"));

    await fault({ kind: "not-json" });
    const plain = await wire();
    assert.equal(plain.status, 200);
    assert.throws(() => JSON.parse(plain.text));

    await fault({ kind: "huge", bytes: 3_000_000 });
    const huge = await wire();
    assert.equal(huge.text.length, 3_000_000);
    assert.equal(JSON.parse(huge.text).total, 0);

    await fault({ kind: "drip", everyMs: 5 });
    const dripped = await wire();
    assert.equal(JSON.parse(dripped.text).id, 1, "the real answer, slowly");

    await fault({ kind: "reset" });
    await assert.rejects(wire(), "the body breaks off");

    const stalled = new AbortController();
    await fault({ kind: "stall" });
    const res = await fetch(server.origin + path, { headers: { Authorization: `Bearer ${server.token}` }, signal: stalled.signal });
    assert.equal(res.status, 200);
    const reading = res.text();
    await new Promise((resolve) => setTimeout(resolve, 300));
    stalled.abort();
    await assert.rejects(reading, "no more bytes came");

    assert.equal((await wire()).status, 200, "the next request is answered normally");
    assert.equal((await server.control("POST", "/control/fault", { kind: "nope" })).status, 400);
  });

  it("adds news for the demo user: a new lead of theirs and a task due soon", async () => {
    const before = (await server.get("/api/v1/dashboard")).json;
    const lead = (await server.control("POST", "/control/news/lead", { contactName: "Ирина Белова" })).json;
    const after = (await server.get("/api/v1/dashboard")).json;
    assert.equal(after.kpis.myNewLeads, before.kpis.myNewLeads + 1);
    assert.deepEqual([after.recentLeads[0].id, after.recentLeads[0].contactName], [lead.id, "Ирина Белова"]);

    const me = (await server.get("/api/v1/team/members")).json.find((m: { isMe?: boolean }) => m.isMe);
    const task = (await server.control("POST", "/control/news/task", { title: "Показ", inMinutes: 5 })).json;
    const due = Date.parse(task.dueAt) - Date.now();
    assert.ok(due > 4 * 60000 && due <= 5 * 60000, `due in five minutes, not ${due} ms`);
    const mine = (await server.get(`/api/v1/tasks?assignee=${me.id}&page=1&pageSize=100`)).json.items;
    assert.ok(mine.some((t: { id: number }) => t.id === task.id));
    assert.equal((await server.control("POST", "/control/news/task", { inMinutes: -1 })).status, 400);
  });

  it("holds an answer until the client closes the connection, and logs that as 499", async () => {
    const path = "/api/v1/objects/2";
    await server.control("POST", "/control/fault", { path, kind: "hold" });
    const since = ((await server.control("GET", "/control/log")).json as Array<{ seq: number }>).at(-1)?.seq ?? 0;
    const held = new AbortController();
    const asking = fetch(server.origin + path, { headers: { Authorization: `Bearer ${server.token}` }, signal: held.signal });
    const entry = async () =>
      ((await server.control("GET", `/control/log?since=${since}`)).json as Array<{ path: string; status: number | null }>).find(
        (e) => e.path === path,
      );
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal((await entry())?.status, null, "no answer yet");
    held.abort();
    await assert.rejects(asking);
    let status: number | null | undefined = null;
    for (let i = 0; i < 100 && status !== 499; i++) {
      await new Promise((resolve) => setTimeout(resolve, 20));
      status = (await entry())?.status;
    }
    assert.equal(status, 499);
  });

  it("lists the tokens it handed out, for the leak test", async () => {
    const issued = (await server.control("GET", "/control/issued-tokens")).json as string[];
    assert.ok(issued.includes(server.token));
  });
});
