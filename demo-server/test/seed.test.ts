import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { LEAD_SOURCES, MEMBER_STATUSES, OBJECT_STATUSES, OBJECT_TYPES, PERMISSIONS } from "../src/domain/codes.ts";
import { generateSeed } from "../src/seed/seed.ts";

describe("seed", () => {
  const now = new Date("2025-03-01T09:00:00Z");
  const data = generateSeed(now);

  it("has the agency's size", () => {
    const sizes = {
      members: data.members.length,
      offices: data.offices.length,
      objects: data.objects.length,
      leads: data.leads.length,
      clients: data.clients.length,
      tasks: data.tasks.length,
      deals: data.deals.length,
      calls: data.calls.length,
      feedPlatforms: data.feedPlatforms.length,
    };
    assert.deepEqual(sizes, { members: 10, offices: 3, objects: 60, leads: 120, clients: 40, tasks: 50, deals: 30, calls: 80, feedPlatforms: 3 });
  });

  it("covers every role, kind, deal, status and source", () => {
    const roles = new Set(data.members.map((m) => m.roleCode));
    for (const r of ["owner", "admin", "office_head", "manager", "assistant"]) assert.ok(roles.has(r), r);
    assert.deepEqual(new Set(data.objects.map((o) => o.propertyType)), new Set(OBJECT_TYPES));
    assert.deepEqual(new Set(data.objects.map((o) => o.status)), new Set(OBJECT_STATUSES));
    assert.deepEqual(new Set(data.leads.map((l) => l.source)), new Set(LEAD_SOURCES));
    assert.ok(data.leads.every((l) => l.activities.length > 0), "every lead has a history");
    assert.ok(data.objects.every((o) => o.address !== null && o.address.value.length > 0));
  });

  it("gives clients from none to several leads, each client registered before its first lead", () => {
    const counts = data.clients.map((c) => data.leads.filter((l) => l.clientId === c.id).length);
    assert.equal(Math.min(...counts), 0);
    assert.ok(Math.max(...counts) >= 6, `at most ${Math.max(...counts)} leads`);
    assert.ok(new Set(counts).size >= 5, `counts ${[...new Set(counts)]}`);
    for (const client of data.clients) {
      for (const lead of data.leads.filter((l) => l.clientId === client.id)) {
        assert.ok(client.createdAt < lead.createdAt, `client #${client.id} added after lead #${lead.id}`);
        assert.equal(lead.contactName, client.name);
      }
    }
  });

  it("shows every member status and every kind of activity-log line", () => {
    assert.deepEqual(new Set(data.members.map((m) => m.status)), new Set(MEMBER_STATUSES));
    const invited = data.members.find((m) => m.status === "Invited");
    assert.equal(invited?.lastLoginAt, null, "an invited member never signed in");
    assert.deepEqual(new Set(data.audit.map((e) => e.action)), new Set(["login", "create", "update", "status", "delete"]));
    for (const entity of ["object", "lead", "task", "deal", "photo"]) {
      assert.ok(data.audit.some((e) => e.entityType === entity), entity);
    }
    assert.ok(data.audit.filter((e) => e.action === "login").every((e) => e.entityType === null && e.title === null));
  });

  it("has the edges real data has: typed phones, names with ё, a long name, objects without photos", () => {
    const typed = /^8\d{10}$/;
    assert.match(data.members.find((m) => m.email === "demo@velmar.ru")?.phone ?? "", typed, "the demo profile");
    assert.ok(data.members.some((m) => m.roleCode !== "owner" && typed.test(m.phone ?? "")), "another member");
    assert.match(data.agency.contactPhone ?? "", typed, "the agency's contact phone");
    assert.ok(data.clients.some((c) => c.name.includes("ё")), "a client with ё");
    assert.ok(data.leads.some((l) => l.contactName.includes("ё")), "a lead with ё");
    assert.ok(data.clients.some((c) => c.name.length > 40), "a name that wraps");
    assert.ok(data.leads.some((l) => l.contactName.length > 40), "a lead's name that wraps");
    assert.ok(data.objects.some((o) => o.status === "Active" && o.photos.length === 0), "an active object without photos");
  });

  it("seeds one account per kind of user, each signing in with the demo password", () => {
    for (const [email, role] of [["demo@velmar.ru", "owner"], ["kuznetsova@velmar.ru", "office_head"], ["petrov@velmar.ru", "manager"], ["elkin@velmar.ru", "viewer"]]) {
      const member = data.members.find((m) => m.email === email);
      assert.deepEqual([member?.roleCode, member?.status, member?.desktopAccess, member?.password], [role, "Active", true, "demo1234"], email);
    }
  });

  it("has each office head in the office they head", () => {
    for (const office of data.offices) {
      const head = data.members.find((m) => m.id === office.headUserId);
      assert.equal(head?.officeId, office.id, office.name);
    }
  });

  it("is the same every time", () => {
    const again = generateSeed(now);
    const plain = (d: typeof data) => JSON.stringify({ ...d, files: [...d.files.keys()] });
    assert.equal(plain(again), plain(data));
  });

  it("keeps the permission catalogue of 64 keys, 25 scopable", () => {
    assert.equal(PERMISSIONS.length, 64);
    assert.equal(PERMISSIONS.filter((p) => p.scopable).length, 25);
    for (const role of data.roles) {
      for (const [key, level] of Object.entries(role.permissions)) {
        assert.ok(PERMISSIONS.some((p) => p.key === key), `${role.code}: ${key}`);
        assert.ok(level >= 1 && level <= 3);
      }
    }
  });
});
