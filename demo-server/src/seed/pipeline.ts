// Seeded clients, leads with their histories, tasks, deals, calls and the activity log.
import { LEAD_SOURCES, type LeadStatus, type TaskPriority, type TaskStatus } from "../domain/codes.ts";
import type {
  AuditEntry,
  Call,
  Client,
  Deal,
  Lead,
  LeadActivity,
  Member,
  Office,
  PropertyObject,
  Task,
} from "../domain/types.ts";
import { ACTIVITY, assignText, createdText, statusChangeText } from "../domain/leadTexts.ts";
import type { SeedContext } from "./context.ts";
import { EMAIL_DOMAINS, FEMALE_FIRST, MALE_FIRST, MALE_LAST, femaleLast, translit } from "./names.ts";

const ACTIVE_MANAGERS = [1, 3, 4, 5, 6];

export function seedClients(ctx: SeedContext): Client[] {
  const { rng } = ctx;
  const clients: Client[] = [];
  for (let i = 0; i < 40; i++) {
    const female = i % 2 === 1;
    const listFirst = female ? FEMALE_FIRST[(i * 7) % FEMALE_FIRST.length] : MALE_FIRST[(i * 5) % MALE_FIRST.length];
    const maleLast = MALE_LAST[(i * 3) % MALE_LAST.length];
    // A long double-barrelled name that has to wrap, and "ё" beyond the lists' own.
    const [first, last] =
      i === 10 ? ["Константин", "Воскресенский-Преображенский"] : i === 5 ? ["Алёна", "Королёва"] : [listFirst, female ? femaleLast(maleLast) : maleLast];
    const name = i === 10 ? `${first} Вячеславович ${last}` : `${first} ${last}`;
    const email = rng.chance(0.6) ? `${translit(first)}.${translit(last)}${i}@${rng.pick(EMAIL_DOMAINS)}` : null;
    clients.push({
      id: ctx.nextId("client"),
      name,
      phone: i % 13 === 12 ? null : rng.phone(),
      email,
      notes: rng.chance(0.3)
        ? rng.pick([
            "Ищет двушку рядом с метро, бюджет до 15 млн.",
            "Предпочитает связь в Telegram.",
            "Продаёт квартиру, чтобы купить дом в Подмосковье.",
            "Инвестор, интересуют коммерческие помещения.",
          ])
        : null,
      createdAt: ctx.daysAgo(200 - i * 4),
    });
  }
  return clients;
}

const LEAD_MESSAGES = [
  "Здравствуйте! Интересует объект, когда можно посмотреть?",
  "Актуально ли объявление? Готов к ипотеке.",
  "Хочу продать квартиру, нужна оценка.",
  "Ищу квартиру для семьи с детьми, рядом со школой.",
  "Подскажите, возможен ли торг?",
  "Нужна аренда на длительный срок, есть кошка.",
];

// Leads per client, repeated over the clients: some have none, a few have many.
const LEADS_PER_CLIENT = [2, 0, 1, 5, 3, 1, 0, 8, 4, 6];

/** The client of each lead, in lead order: counts spread by plan, leads of one client spread over time. */
function leadOwners(clients: Client[], leadCount: number): Client[] {
  const flat: Client[] = [];
  clients.forEach((client, i) => {
    for (let k = 0; k < LEADS_PER_CLIENT[i % LEADS_PER_CLIENT.length]; k++) flat.push(client);
  });
  // A stride coprime with the count scatters each client's leads across the list.
  const owners: Client[] = [];
  for (let j = 0; j < leadCount; j++) owners[(j * 7) % leadCount] = flat[j % flat.length];
  return owners;
}

/** A client is registered before their first lead: move later dates back a few days before it. */
export function clientsBeforeTheirLeads(clients: Client[], leads: Lead[]): void {
  for (const client of clients) {
    const first = leads.filter((l) => l.clientId === client.id).map((l) => l.createdAt).sort()[0];
    if (first !== undefined && client.createdAt > first) {
      client.createdAt = new Date(Date.parse(first) - (1 + (client.id % 5)) * 86400000).toISOString();
    }
  }
}

const STATUS_PLAN: LeadStatus[] = ["New", "InProgress", "Scheduled", "Won", "Lost", "Spam", "New", "InProgress", "InProgress", "Won"];

export function seedLeads(ctx: SeedContext, clients: Client[], objects: PropertyObject[], members: Member[]): Lead[] {
  const { rng } = ctx;
  const nameOf = (id: number) => members.find((m) => m.id === id)?.displayName ?? null;
  const leads: Lead[] = [];
  const owners = leadOwners(clients, 120);
  for (let i = 0; i < 120; i++) {
    const client = owners[i];
    const source = i < LEAD_SOURCES.length ? LEAD_SOURCES[i] : rng.pick(LEAD_SOURCES);
    const status = STATUS_PLAN[i % STATUS_PLAN.length];
    const manager = status === "New" && i % 3 === 0 ? null : ACTIVE_MANAGERS[(i + Math.floor(i / 10)) % ACTIVE_MANAGERS.length];
    // The newest leads come last in id order; a dozen fall within the past week.
    const createdDaysAgo = Math.max(0.05, 90 - i * 0.75 + rng.int(0, 10) / 10);
    const createdAt = ctx.daysAgo(createdDaysAgo);
    const object = rng.chance(0.5) ? objects[(i * 5) % objects.length] : null;
    const activities: LeadActivity[] = [{ at: createdAt, type: ACTIVITY.created, text: createdText(source), userId: null }];
    let at = createdDaysAgo;
    const step = () => {
      at = Math.max(0.01, at - rng.int(1, 20) / 10);
      return ctx.daysAgo(at);
    };
    if (manager !== null) activities.push({ at: step(), type: ACTIVITY.assigned, text: assignText(nameOf(manager)), userId: 1 });
    if (status !== "New") {
      activities.push({ at: step(), type: ACTIVITY.call, text: rng.pick(["Дозвонились, клиент заинтересован", "Не дозвонились, перезвонить вечером", "Уточнили бюджет и сроки"]), userId: manager });
      if (rng.chance(0.5)) activities.push({ at: step(), type: ACTIVITY.comment, text: rng.pick(["Отправлена подборка из 5 объектов", "Клиент думает до выходных", "Нужна одобренная ипотека"]), userId: manager });
      activities.push({ at: step(), type: ACTIVITY.statusChanged, text: statusChangeText("New", status), userId: manager });
    }
    leads.push({
      id: ctx.nextId("lead"),
      contactName: client.name,
      phone: client.phone,
      email: client.email,
      message: rng.chance(0.6) ? rng.pick(LEAD_MESSAGES) : null,
      source,
      status,
      objectId: object?.id ?? null,
      clientId: client.id,
      consentGiven: source !== "Import",
      assignedManagerId: manager,
      createdAt,
      activities: activities.reverse(),
    });
  }
  return leads;
}

const TASK_TITLES = [
  "Позвонить клиенту по заявке",
  "Подготовить договор задатка",
  "Организовать показ объекта",
  "Сделать фото объекта",
  "Обновить цену в объявлении",
  "Заказать выписку из ЕГРН",
  "Согласовать время сделки с банком",
  "Отправить подборку объектов",
  "Проверить документы собственника",
  "Встреча с застройщиком",
];
const TASK_STATUSES_PLAN: TaskStatus[] = ["New", "InProgress", "Done", "New", "Postponed", "InProgress", "Canceled", "Done", "New", "InProgress"];
const PRIORITIES: TaskPriority[] = ["Normal", "High", "Low", "Urgent", "Normal"];

export function seedTasks(ctx: SeedContext, objects: PropertyObject[]): Task[] {
  const { rng } = ctx;
  const tasks: Task[] = [];
  for (let i = 0; i < 50; i++) {
    const object = i % 3 === 0 ? objects[(i * 11) % objects.length] : null;
    const title = object ? `${TASK_TITLES[i % TASK_TITLES.length]}: ${object.title}` : TASK_TITLES[i % TASK_TITLES.length];
    tasks.push({
      id: ctx.nextId("task"),
      title,
      description: rng.chance(0.5) ? "Не забыть отметить результат в карточке заявки." : null,
      priority: PRIORITIES[i % PRIORITIES.length],
      status: TASK_STATUSES_PLAN[i % TASK_STATUSES_PLAN.length],
      assignedToUserId: i % 9 === 8 ? null : ACTIVE_MANAGERS[(i + Math.floor(i / 10)) % ACTIVE_MANAGERS.length],
      dueAt: i % 6 === 5 ? null : ctx.workday(rng.int(-10, 20), rng.int(9, 19), rng.pick([0, 15, 30, 45])),
      relatedObjectId: object?.id ?? null,
      createdById: rng.pick([1, 2, 3]),
      createdAt: ctx.daysAgo(60 - i),
    });
  }
  return tasks;
}

export function seedDeals(ctx: SeedContext, objects: PropertyObject[], members: Member[], offices: Office[]): Deal[] {
  const { rng } = ctx;
  const closed = objects.filter((o) => o.status === "Sold" || o.status === "Rented");
  const reserved = objects.filter((o) => o.status === "Reserved");
  const archived = objects.filter((o) => o.status === "Archived");
  const active = objects.filter((o) => o.status === "Active");
  const picks: [PropertyObject, Deal["status"]][] = [
    ...closed.map((o): [PropertyObject, Deal["status"]] => [o, "Completed"]),
    ...reserved.map((o): [PropertyObject, Deal["status"]] => [o, "Open"]),
    ...archived.map((o): [PropertyObject, Deal["status"]] => [o, "Cancelled"]),
  ];
  for (const o of active) {
    if (picks.length >= 30) break;
    picks.push([o, picks.length % 3 === 0 ? "Cancelled" : "Open"]);
  }
  return picks.slice(0, 30).map(([object, status], i) => {
    const manager = members.find((m) => m.id === (object.assignedManagerId ?? 4)) ?? members[3];
    const office = offices.find((o) => o.id === manager.officeId) ?? null;
    return {
      id: ctx.nextId("deal"),
      objectId: object.id,
      objectTitle: object.title,
      dealType: object.dealType,
      amount: status === "Open" && i % 4 === 1 ? null : object.price,
      managerId: manager.id,
      managerName: manager.displayName,
      officeId: office?.id ?? null,
      status,
      closedAt: status === "Open" ? null : ctx.daysAgo(rng.int(1, 80)),
    };
  });
}

// An inbound call is answered or missed; an outbound one is answered, finds the line busy or goes unanswered.
const INBOUND_STATUSES = ["Принят", "Принят", "Принят", "Пропущен"];
const OUTBOUND_STATUSES = ["Принят", "Принят", "Занято", "Без ответа"];

export function seedCalls(ctx: SeedContext, leads: Lead[]): Call[] {
  const { rng } = ctx;
  const calls: Call[] = [];
  for (let i = 0; i < 80; i++) {
    const callDate = ctx.daysAgo(30 - i * 0.37);
    // A call about a lead happens after the lead came in.
    const earlier = leads.filter((l) => l.createdAt <= callDate);
    const lead = i % 5 < 3 && earlier.length > 0 ? earlier[(i * 13) % earlier.length] : null;
    // "In" and "Out" are the short codes some telephony exports use.
    const direction: Call["direction"] = i % 17 === 16 ? "In" : i % 19 === 18 ? "Out" : i % 3 === 0 ? "Outbound" : "Inbound";
    const inbound = direction === "Inbound" || direction === "In";
    const statuses = inbound ? INBOUND_STATUSES : OUTBOUND_STATUSES;
    const status = statuses[i % statuses.length];
    const answered = status === "Принят";
    calls.push({
      id: ctx.nextId("call"),
      callDate,
      direction,
      callerNumber: lead?.phone ?? rng.phone(),
      status,
      duration: answered ? rng.int(12, 900) : i % 2 === 0 ? 0 : null,
      leadId: lead?.id ?? null,
      managerId: ACTIVE_MANAGERS[i % ACTIVE_MANAGERS.length],
      hasRecording: answered && i % 4 !== 3,
    });
  }
  return calls;
}

export function seedAudit(ctx: SeedContext, members: Member[], objects: PropertyObject[], leads: Lead[]): AuditEntry[] {
  const { rng } = ctx;
  const entries: AuditEntry[] = [];
  for (const member of members) {
    if (member.status === "Invited") continue;
    for (let k = 0; k < 12; k++) {
      const days = 30 - k * 2.4 + member.id / 10;
      const kind = k % 6;
      const object = objects[(member.id * 7 + k) % objects.length];
      const lead = leads[(member.id * 5 + k) % leads.length];
      const base = { id: ctx.nextId("audit"), userId: member.id, occurredAt: ctx.daysAgo(days) };
      // The second round of the week varies the kinds, so every line type of the log shows.
      const second = k >= 6;
      if (kind === 0) entries.push({ ...base, action: "login", entityType: null, title: null, details: null });
      else if (kind === 1) entries.push({ ...base, action: "create", entityType: second ? "photo" : "object", title: object.title, details: null });
      else if (kind === 2) entries.push({ ...base, action: "status", entityType: "lead", title: lead.contactName, details: rng.pick(["В работе", "Показ назначен", "Успех"]) });
      else if (kind === 3 && second) entries.push({ ...base, action: "delete", entityType: "object", title: object.title, details: null });
      else if (kind === 3) entries.push({ ...base, action: "update", entityType: "object", title: object.title, details: "Цена" });
      else if (kind === 4 && second) entries.push({ ...base, action: "create", entityType: "deal", title: `Сделка по объекту «${object.title}»`, details: null });
      else if (kind === 4) entries.push({ ...base, action: "create", entityType: "task", title: "Позвонить клиенту по заявке", details: null });
      else entries.push({ ...base, action: "status", entityType: "object", title: object.title, details: "Активен" });
    }
  }
  return entries;
}
