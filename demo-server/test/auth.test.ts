import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { assertRefused, DEMO_EMAIL, DEMO_PASSWORD, TestServer } from "./helpers.ts";

let server: TestServer;
before(async () => {
  server = await TestServer.start();
});
after(() => server.close());

const login = (body: unknown) => server.call("POST", "/api/v1/auth/login", { body, token: null });
const refresh = (refreshToken: string) =>
  server.call("POST", "/api/v1/auth/refresh", { body: { refreshToken, deviceId: "desktop" }, token: null });

describe("sign-in", () => {
  const cases: { name: string; body: Record<string, unknown>; status: number; field?: string }[] = [
    { name: "demo account", body: { email: DEMO_EMAIL, password: DEMO_PASSWORD, deviceId: "desktop" }, status: 200 },
    { name: "e-mail in capitals", body: { email: "DEMO@velmar.ru", password: DEMO_PASSWORD, deviceId: "desktop" }, status: 200 },
    { name: "wrong password", body: { email: DEMO_EMAIL, password: "nope", deviceId: "desktop" }, status: 401 },
    { name: "unknown e-mail", body: { email: "nobody@velmar.ru", password: DEMO_PASSWORD, deviceId: "desktop" }, status: 401 },
    { name: "account without the desktop app", body: { email: "assistant@velmar.ru", password: DEMO_PASSWORD, deviceId: "desktop" }, status: 403 },
    { name: "blocked account", body: { email: "novikova@velmar.ru", password: DEMO_PASSWORD, deviceId: "desktop" }, status: 403 },
    { name: "other device", body: { email: DEMO_EMAIL, password: DEMO_PASSWORD, deviceId: "mobile" }, status: 422, field: "deviceId" },
    { name: "no password", body: { email: DEMO_EMAIL, deviceId: "desktop" }, status: 422, field: "password" },
    { name: "extra member", body: { email: DEMO_EMAIL, password: DEMO_PASSWORD, deviceId: "desktop", remember: true }, status: 422, field: "remember" },
    { name: "password as a number", body: { email: DEMO_EMAIL, password: 1234, deviceId: "desktop" }, status: 422, field: "password" },
  ];
  for (const c of cases) {
    it(`${c.name}: ${c.status}`, async () => {
      const answer = await login(c.body);
      if (c.field) return assertRefused(answer, c.field);
      assert.equal(answer.status, c.status, answer.text);
      if (c.status === 200) {
        assert.match(answer.json.accessToken, /^va_/);
        assert.match(answer.json.refreshToken, /^vr_/);
        assert.equal(answer.json.expiresIn, 900);
      } else {
        assert.equal(typeof answer.json.detail, "string");
      }
    });
  }

  it("a wrong password keeps working sessions alive", async () => {
    const pair = await server.signIn();
    await login({ email: DEMO_EMAIL, password: "bad", deviceId: "desktop" });
    assert.equal((await server.get("/api/v1/profile", pair.accessToken)).status, 200);
  });
});

describe("bearer token", () => {
  const tokens: [string, string | null][] = [
    ["missing", null],
    ["unknown", "va_not-a-token"],
    ["a refresh token used as access token", "use-refresh"],
  ];
  for (const [name, token] of tokens) {
    it(`${name}: 401`, async () => {
      const t = token === "use-refresh" ? (await server.signIn()).refreshToken : token;
      const answer = await server.get("/api/v1/objects?page=1&pageSize=20", t);
      assert.equal(answer.status, 401);
      assert.equal(answer.json.detail, "Не авторизован");
    });
  }

  it("an expired access token gets 401 and a refresh brings a working one", async () => {
    const pair = await server.signIn();
    await server.control("POST", "/control/expire-access-tokens");
    assert.equal((await server.get("/api/v1/profile", pair.accessToken)).status, 401);
    const renewed = await refresh(pair.refreshToken);
    assert.equal(renewed.status, 200);
    assert.equal((await server.get("/api/v1/profile", renewed.json.accessToken)).status, 200);
    server.token = (await server.signIn()).accessToken;
  });
});

describe("refresh rotation", () => {
  it("gives a new pair and each refresh token works once", async () => {
    const first = await server.signIn();
    const second = await refresh(first.refreshToken);
    assert.equal(second.status, 200);
    assert.notEqual(second.json.refreshToken, first.refreshToken);
    assert.notEqual(second.json.accessToken, first.accessToken);
    const third = await refresh(second.json.refreshToken);
    assert.equal(third.status, 200);
    assert.equal((await server.get("/api/v1/profile", third.json.accessToken)).status, 200);
  });

  it("reusing an old refresh token revokes the whole family and nothing else", async () => {
    const family = await server.signIn();
    const other = await server.signIn();
    const rotated = await refresh(family.refreshToken);
    assert.equal(rotated.status, 200);

    const reuse = await refresh(family.refreshToken);
    assert.equal(reuse.status, 401);

    assert.equal((await refresh(rotated.json.refreshToken)).status, 401, "the newest refresh token of the family is revoked");
    assert.equal((await server.get("/api/v1/profile", rotated.json.accessToken)).status, 401, "its access token too");
    assert.equal((await server.get("/api/v1/profile", other.accessToken)).status, 200, "another sign-in is untouched");
    assert.equal((await refresh(other.refreshToken)).status, 200);
  });

  it("refuses an unknown token and a wrong body", async () => {
    assert.equal((await refresh("vr_unknown")).status, 401);
    assertRefused(await server.call("POST", "/api/v1/auth/refresh", { body: { refreshToken: "x" }, token: null }), "deviceId");
  });

  it("a blocked member's sessions end at once", async () => {
    const admin = await server.signIn("admin@velmar.ru");
    const block = await server.patch("/api/v1/team/2/active", { active: false });
    assert.equal(block.status, 204);
    assert.equal((await server.get("/api/v1/profile", admin.accessToken)).status, 401);
    assert.equal((await refresh(admin.refreshToken)).status, 401);
    assert.equal((await server.patch("/api/v1/team/2/active", { active: true })).status, 204);
  });
});
