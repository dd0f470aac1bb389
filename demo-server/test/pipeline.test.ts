import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import { LEAD_SOURCES, LEAD_STATUSES } from "../src/domain/codes.ts";
import { assertRefused, TestServer } from "./helpers.ts";

let server: TestServer;
before(async () => {
  server = await TestServer.start();
});
beforeEach(() => server.control("POST", "/control/reset"));
after(() => server.close());

const newLead = (overrides: Record<string, unknown> = {}) => ({
  contactName: "Пётр Иванов",
  phone: "+7 (999) 123-45-67",
  email: null,
  message: null,
  source: "Manual",
  objectId: null,
  consentGiven: true,
  assignedManagerId: null,
  ...overrides,
});

describe("leads", () => {
  it("lists newest first, filters by status and manager, and pages", async () => {
    const all = (await server.get("/api/v1/leads?page=1&pageSize=100")).json;
    assert.equal(all.total, 120);
    const dates = all.items.map((l: { createdAt: string }) => l.createdAt);
    assert.deepEqual(dates, [...dates].sort().reverse());
    const filtered = await server.get("/api/v1/leads?status=InProgress&manager=1&page=1&pageSize=20");
    assert.ok(filtered.json.total > 0);
    for (const l of filtered.json.items) assert.deepEqual([l.status, l.assignedManagerId], ["InProgress", 1]);
    const page7 = await server.get("/api/v1/leads?page=7&pageSize=20");
    assert.equal(page7.json.items.length, 0);
    assertRefused(await server.get("/api/v1/leads?status=Open&page=1&pageSize=20"), "status");
  });

  it("creates a lead under the client with the same phone, with its first history entry", async () => {
    const client = (await server.get("/api/v1/clients/1")).json;
    const answer = await server.post("/api/v1/leads", newLead({ contactName: client.name, phone: client.phone, assignedManagerId: 4 }));
    assert.equal(answer.status, 201, answer.text);
    const lead = (await server.get(`/api/v1/leads/${answer.json.id}`)).json;
    assert.equal(lead.status, "New");
    assert.equal(lead.clientId, 1);
    assert.equal(lead.activities[0].type, "Создание");
    assert.equal((await server.get("/api/v1/leads?page=1&pageSize=20")).json.items[0].id, answer.json.id);
    const after = (await server.get("/api/v1/clients/1")).json;
    assert.equal(after.leads.length, client.leads.length + 1);
  });

  const badLeads: [string, Record<string, unknown>, string][] = [
    ["an unknown source", { source: "Billboard" }, "source"],
    ["objectId left out", { objectId: undefined }, "objectId"],
    ["consent as text", { consentGiven: "true" }, "consentGiven"],
    ["a manager id as text", { assignedManagerId: "4" }, "assignedManagerId"],
    ["a manager nobody has", { assignedManagerId: 42 }, "assignedManagerId"],
    ["a blank name", { contactName: "   " }, "contactName"],
    ["a malformed e-mail", { email: "ivanov@" }, "email"],
    ["an unknown member", { comment: "x" }, "comment"],
  ];
  for (const [name, overrides, field] of badLeads) {
    it(`refuses a lead with ${name}`, async () => {
      assertRefused(await server.post("/api/v1/leads", JSON.parse(JSON.stringify(newLead(overrides)))), field);
    });
  }

  it("changes status and manager and adds comments to the history", async () => {
    assert.equal((await server.patch("/api/v1/leads/1/status", { status: "Won" })).status, 204);
    assert.equal((await server.patch("/api/v1/leads/1/assign", { managerId: "5" })).status, 204);
    assert.equal((await server.post("/api/v1/leads/1/activities", { text: "Клиент подписал договор" })).status, 201);
    const lead = (await server.get("/api/v1/leads/1")).json;
    assert.equal(lead.status, "Won");
    assert.equal(lead.assignedManagerId, 5);
    assert.deepEqual(lead.activities.slice(0, 3).map((a: { type: string }) => a.type), ["Комментарий", "Назначение", "Смена статуса"]);
    assert.equal(lead.activities[0].text, "Клиент подписал договор");
    assert.equal((await server.patch("/api/v1/leads/1/assign", { managerId: "" })).status, 204);
    assert.equal((await server.get("/api/v1/leads/1")).json.assignedManagerId, null);
    assertRefused(await server.post("/api/v1/leads/1/activities", { text: "  " }), "text");
    assertRefused(await server.patch("/api/v1/leads/1/assign", { managerId: null }), "managerId");
    assert.equal((await server.get("/api/v1/leads/1000")).status, 404);
  });
  it("writes the seeded history in the words live changes use", async () => {
    const texts = new Map<string, string[]>();
    for (let id = 1; id <= 120; id++) {
      for (const a of (await server.get(`/api/v1/leads/${id}`)).json.activities) {
        texts.set(a.type, [...(texts.get(a.type) ?? []), a.text]);
      }
    }
    const codes = /\b(New|InProgress|Scheduled|Won|Lost|Spam|DomClick|Avito|CIAN|Manual|Visitka)\b|#\d/;
    for (const [type, lines] of texts) {
      for (const line of lines) assert.doesNotMatch(line, codes, `${type}: ${line}`);
    }
    assert.ok(texts.get("Создание")?.includes("Заявка из источника «ДомКлик»"));
    assert.ok(texts.get("Создание")?.includes("Заявка создана вручную"));
    assert.ok(texts.get("Назначение")?.includes("Назначен менеджер: Елена Кузнецова"));
    assert.ok(texts.get("Смена статуса")?.includes("Новая → В работе"));

    // A live change reads the same.
    await server.patch("/api/v1/leads/1/status", { status: "InProgress" });
    await server.patch("/api/v1/leads/1/assign", { managerId: "3" });
    await server.patch("/api/v1/leads/1/assign", { managerId: "" });
    const live = (await server.get("/api/v1/leads/1")).json.activities.slice(0, 3).map((a: { text: string }) => a.text);
    assert.deepEqual(live, ["Менеджер снят", "Назначен менеджер: Елена Кузнецова", "Новая → В работе"]);
  });

  it("seeds every status and every source", async () => {
    const all = [
      ...(await server.get("/api/v1/leads?page=1&pageSize=100")).json.items,
      ...(await server.get("/api/v1/leads?page=2&pageSize=100")).json.items,
    ];
    assert.equal(all.length, 120);
    assert.deepEqual(new Set(all.map((l: { status: string }) => l.status)), new Set(LEAD_STATUSES));
    assert.deepEqual(new Set(all.map((l: { source: string }) => l.source)), new Set(LEAD_SOURCES));
  });
});

describe("clients", () => {
  it("searches by name and by phone digits", async () => {
    const byName = await server.get(`/api/v1/clients?q=${encodeURIComponent("иванов")}&page=1&pageSize=20`);
    assert.ok(byName.json.total > 0);
    for (const c of byName.json.items) assert.match(c.name, /Иванов/);
    const one = (await server.get("/api/v1/clients/2")).json;
    const digits = one.phone.replace(/\D/g, "").slice(-7);
    const byPhone = await server.get(`/api/v1/clients?q=${digits}&page=1&pageSize=20`);
    assert.ok(byPhone.json.items.some((c: { id: number }) => c.id === 2));
    const total = (await server.get("/api/v1/clients?page=1&pageSize=20")).json;
    assert.equal(total.total, 40);
    assert.equal(total.items.reduce((n: number, c: { leadCount: number }) => n + c.leadCount, 0) > 0, true);
  });

  it("saves contact data and refuses a blank name", async () => {
    const body = { name: "Анна Петрова", phone: null, email: "anna@example.ru", notes: "VIP" };
    assert.equal((await server.put("/api/v1/clients/3", body)).status, 204);
    const client = (await server.get("/api/v1/clients/3")).json;
    assert.deepEqual([client.name, client.phone, client.email, client.notes], ["Анна Петрова", null, "anna@example.ru", "VIP"]);
    assertRefused(await server.put("/api/v1/clients/3", { ...body, name: "" }), "name");
    assertRefused(await server.put("/api/v1/clients/3", { name: "A", phone: null, email: null }), "notes");
    assert.equal((await server.put("/api/v1/clients/999", body)).status, 404);
  });
});

describe("tasks", () => {
  it("filters by status, priority and assignee", async () => {
    const answer = await server.get("/api/v1/tasks?status=New&priority=Normal&assignee=1&page=1&pageSize=20");
    assert.equal(answer.status, 200);
    for (const t of answer.json.items) assert.deepEqual([t.status, t.priority, t.assignedToUserId], ["New", "Normal", 1]);
    assert.equal((await server.get("/api/v1/tasks?page=1&pageSize=20")).json.total, 50);
    assertRefused(await server.get("/api/v1/tasks?status=Cancelled&page=1&pageSize=20"), "status");
  });

  it("creates, edits, assigns, moves and deletes a task", async () => {
    const created = await server.post("/api/v1/tasks", {
      title: "Позвонить в банк", description: null, priority: "High", dueAt: "2030-05-01T07:30:00.000Z", assignedToUserId: null, relatedObjectId: null,
    });
    assert.equal(created.status, 201, created.text);
    const id = created.json.id;
    assert.equal((await server.put(`/api/v1/tasks/${id}`, { title: "Позвонить в банк", description: "до обеда", priority: "Urgent", dueAt: null })).status, 204);
    assert.equal((await server.patch(`/api/v1/tasks/${id}/assign`, { userId: 4 })).status, 204);
    assert.equal((await server.patch(`/api/v1/tasks/${id}/status`, { status: "Done" })).status, 204);
    const mine = (await server.get("/api/v1/tasks?status=Done&assignee=4&page=1&pageSize=100")).json.items.find((t: { id: number }) => t.id === id);
    assert.deepEqual([mine.priority, mine.description, mine.dueAt], ["Urgent", "до обеда", null]);
    assert.equal((await server.del(`/api/v1/tasks/${id}`)).status, 204);
    assert.equal((await server.del(`/api/v1/tasks/${id}`)).status, 404);
  });

  it("lists open tasks first, by due time, an open one without a due time before the done ones", async () => {
    const created = await server.post("/api/v1/tasks", {
      title: "Без срока", description: null, priority: "Normal", dueAt: null, assignedToUserId: null, relatedObjectId: null,
    });
    const rows: { id: number; status: string; dueAt: string | null }[] = [];
    for (const page of [1, 2, 3]) rows.push(...(await server.get(`/api/v1/tasks?page=${page}&pageSize=20`)).json.items);
    const open = (t: { status: string }) => ["New", "InProgress", "Postponed"].includes(t.status);
    const firstClosed = rows.findIndex((t) => !open(t));
    assert.ok(rows.slice(firstClosed).every((t) => !open(t)), "no open task after a closed one");
    const mine = rows.findIndex((t) => t.id === created.json.id);
    assert.ok(mine < firstClosed, `the new task at ${mine}, the first closed at ${firstClosed}`);
    const openDue = rows.slice(0, firstClosed).map((t) => t.dueAt ?? "~");
    assert.deepEqual(openDue, [...openDue].sort(), "open tasks by due time, no-due last");
  });

  it("offers and takes as assignees only members who can act", async () => {
    const names = (await server.get("/api/v1/team")).json.map((m: { name: string }) => m.name);
    for (const name of ["Павел Орлов", "Ксения Фёдорова", "Наталья Новикова"]) assert.ok(!names.includes(name), name);
    for (const name of ["Ольга Смирнова", "Алексей Петров", "Пётр Ёлкин"]) assert.ok(names.includes(name), name);
    // Invited, no desktop access, blocked: refused wherever a member takes work.
    for (const id of [9, 8, 7]) {
      assertRefused(await server.patch("/api/v1/tasks/1/assign", { userId: id }), "userId");
      assertRefused(await server.patch("/api/v1/leads/1/assign", { managerId: String(id) }), "managerId");
    }
    const perManager = (await server.get("/api/v1/analytics")).json.perManager.map((r: { name: string }) => r.name);
    assert.ok(perManager.every((name: string) => names.includes(name)), `${perManager}`);
  });

  const badTasks: [string, string, Record<string, unknown>, string][] = [
    ["POST", "/api/v1/tasks", { title: "x", description: null, priority: "Normal", dueAt: "завтра", assignedToUserId: null, relatedObjectId: null }, "dueAt"],
    ["POST", "/api/v1/tasks", { title: "x", description: null, priority: "Normal", dueAt: null, assignedToUserId: null }, "relatedObjectId"],
    ["POST", "/api/v1/tasks", { title: "x", description: null, priority: "Medium", dueAt: null, assignedToUserId: null, relatedObjectId: null }, "priority"],
    ["PUT", "/api/v1/tasks/1", { title: "x", description: null, priority: "Normal", dueAt: null, assignedToUserId: 4 }, "assignedToUserId"],
    ["PATCH", "/api/v1/tasks/1/assign", { userId: "4" }, "userId"],
    ["PATCH", "/api/v1/tasks/1/status", { status: "Cancelled" }, "status"],
  ];
  for (const [method, path, body, field] of badTasks) {
    it(`refuses ${method} ${path} with a bad «${field}»`, async () => assertRefused(await server.call(method, path, { body }), field));
  }
});

describe("deals and calls", () => {
  it("lists deals with totals of what is listed", async () => {
    const all = (await server.get("/api/v1/deals?")).json;
    assert.equal(all.items.length, 30);
    assert.equal(all.totals.count, 30);
    const open = (await server.get("/api/v1/deals?status=Open&manager=4")).json;
    assert.ok(open.items.length > 0);
    for (const d of open.items) assert.equal(d.status, "Open");
    const sum = open.items.reduce((s: number, d: { amount: number | null; dealType: string }) => s + (d.dealType === "Sale" ? (d.amount ?? 0) : 0), 0);
    assert.deepEqual(open.totals, { count: open.items.length, sum });
    assertRefused(await server.get("/api/v1/deals?page=1"), "page");
  });

  it("sums the volume: sale prices of deals not cancelled, never a monthly rent", async () => {
    type Row = { amount: number | null; status: string; dealType: string };
    const all: { items: Row[]; totals: { count: number; sum: number } } = (await server.get("/api/v1/deals?")).json;
    const amount = (rows: Row[]) => rows.reduce((s, d) => s + (d.amount ?? 0), 0);
    const cancelled = all.items.filter((d) => d.status === "Cancelled" && d.amount !== null);
    const rents = all.items.filter((d) => d.dealType === "Rent" && d.status !== "Cancelled" && d.amount !== null);
    assert.ok(cancelled.length > 0 && rents.length > 0, "the seed has cancelled deals and rents with amounts");
    assert.equal(all.totals.sum, amount(all.items.filter((d) => d.status !== "Cancelled" && d.dealType === "Sale")));
    assert.equal((await server.get("/api/v1/deals?status=Cancelled")).json.totals.sum, 0);
    assert.equal((await server.get("/api/v1/deals?status=Cancelled")).json.totals.count, cancelled.length + all.items.filter((d) => d.status === "Cancelled" && d.amount === null).length);
  });

  it("keeps a blocked member's deal, whose manager the team list does not offer", async () => {
    const team = (await server.get("/api/v1/team")).json.map((m: { name: string }) => m.name);
    const deals = (await server.get("/api/v1/deals?")).json.items;
    assert.ok(deals.some((d: { managerName: string }) => !team.includes(d.managerName)));
    assert.ok(deals.some((d: { amount: number | null }) => d.amount === null));
    assert.ok(deals.some((d: { closedAt: string | null }) => d.closedAt === null));
  });

  it("serves any number of deals for the benchmark, each with a real object, until a reset", async () => {
    assert.equal((await server.control("POST", "/control/bench-deals", { count: 2000 })).json.deals, 2000);
    const many = (await server.get("/api/v1/deals?")).json;
    assert.equal(many.items.length, 2000);
    assert.equal(many.totals.count, 2000);
    assert.equal(new Set(many.items.map((d: { id: number }) => d.id)).size, 2000);
    const objectIds = new Set((await server.get("/api/v1/objects?page=1&pageSize=100")).json.items.map((o: { id: number }) => o.id));
    assert.ok(many.items.every((d: { objectId: number }) => objectIds.has(d.objectId)));
    assert.equal((await server.control("POST", "/control/bench-deals", { count: -1 })).status, 400);
    await server.control("POST", "/control/reset");
    assert.equal((await server.get("/api/v1/deals?")).json.items.length, 30);
  });

  it("has calls with and without recordings, leads and durations", async () => {
    const items = [];
    for (const page of [1, 2, 3, 4]) items.push(...(await server.get(`/api/v1/calls?page=${page}&pageSize=20`)).json.items);
    for (const key of ["recordingUrl", "leadId", "duration"]) {
      assert.ok(items.some((c) => c[key] === null), `a call without ${key}`);
      assert.ok(items.some((c) => c[key] !== null), `a call with ${key}`);
    }
    assert.ok(items.some((c) => c.duration === 0));
    assert.deepEqual(new Set(items.map((c) => c.direction)), new Set(["In", "Out", "Inbound", "Outbound"]));
  });

  it("writes each call as its direction allows, and never before its lead came in", async () => {
    const calls = [];
    for (const page of [1, 2, 3, 4]) calls.push(...(await server.get(`/api/v1/calls?page=${page}&pageSize=20`)).json.items);
    const allowed: Record<string, string[]> = {
      Inbound: ["Принят", "Пропущен"],
      In: ["Принят", "Пропущен"],
      Outbound: ["Принят", "Занято", "Без ответа"],
      Out: ["Принят", "Занято", "Без ответа"],
    };
    for (const c of calls) assert.ok(allowed[c.direction].includes(c.status), `call #${c.id}: ${c.direction} ${c.status}`);
    for (const status of ["Пропущен", "Занято", "Без ответа"]) assert.ok(calls.some((c) => c.status === status), status);
    const linked = calls.filter((c) => c.leadId !== null);
    assert.equal(linked.length, 48);
    for (const c of linked) {
      const lead = (await server.get(`/api/v1/leads/${c.leadId}`)).json;
      assert.ok(lead.createdAt <= c.callDate, `call #${c.id} at ${c.callDate}, lead #${lead.id} created ${lead.createdAt}`);
    }
  });

  it("pages the call journal and serves recordings", async () => {
    const first = (await server.get("/api/v1/calls?page=1&pageSize=20")).json;
    assert.equal(first.total, 80);
    assert.equal((await server.get("/api/v1/calls?page=5&pageSize=20")).json.items.length, 0);
    const withRecording = first.items.find((c: { recordingUrl: string | null }) => c.recordingUrl);
    const res = await fetch(withRecording.recordingUrl);
    assert.equal(res.headers.get("content-type"), "audio/wav");
    assert.equal(Buffer.from(await res.arrayBuffer()).subarray(0, 4).toString(), "RIFF");
  });
});

describe("dashboard and analytics", () => {
  it("computes figures from the data", async () => {
    const before = (await server.get("/api/v1/dashboard")).json;
    assert.equal(Object.keys(before.kpis).length, 8);
    assert.equal(before.recentLeads.length, 10);
    await server.post("/api/v1/leads", newLead({ assignedManagerId: 1 }));
    const after = (await server.get("/api/v1/dashboard")).json;
    assert.equal(after.kpis.myNewLeads, before.kpis.myNewLeads + 1);
    assert.equal(after.kpis.myLeadsWeek, before.kpis.myLeadsWeek + 1);
    const analytics = (await server.get("/api/v1/analytics")).json;
    assert.equal(analytics.kpis.totalLeads, 121);
    assert.equal(analytics.bySource.reduce((n: number, r: { total: number }) => n + r.total, 0), 121);
    assert.ok(Array.isArray(analytics.perManager), "the owner sees the managers");
    // The figures of one answer agree: the funnel starts from every lead the tile counts, and narrows.
    assert.equal(analytics.funnel[0].count, analytics.kpis.totalLeads);
    const counts = analytics.funnel.map((step: { count: number }) => step.count);
    assert.deepEqual(counts, [...counts].sort((a, b) => b - a));
    assert.equal(counts.at(-1), analytics.kpis.wonLeads);
  });

  it("names the funnel's steps apart from the one-status filters whose counts differ", async () => {
    const analytics = (await server.get("/api/v1/analytics")).json;
    const filterWords = ["В работе", "Показ назначен"];
    for (const step of analytics.funnel.slice(1, -1)) {
      assert.ok(!filterWords.includes(step.name), `«${step.name}» reads as the filter of that name`);
    }
  });
});
