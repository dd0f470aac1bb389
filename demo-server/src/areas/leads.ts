// Leads: the list with its filters, creation (which files the lead under a
// client), the card with its history, status, manager and comments.
import type { App } from "../app.ts";
import { LEAD_SOURCES, LEAD_STATUSES } from "../domain/codes.ts";
import { ACTIVITY, assignText, createdText, LEAD_STATUS_LABELS, statusChangeText } from "../domain/leadTexts.ts";
import type { Client, Lead } from "../domain/types.ts";
import { unprocessable } from "../http/errors.ts";
import { created, noContent, ok, page } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { bool, idText, int, nullable, obj, oneOf, paging, q, str } from "../http/validate.ts";
import { blankToNull, memberName, requireMemberId } from "./people.ts";

const listQuery = { status: q.code(LEAD_STATUSES), manager: q.int(1, 1e9), ...paging };
const createBody = obj({
  contactName: str(),
  phone: nullable(str()),
  email: nullable(str()),
  message: nullable(str()),
  source: oneOf(LEAD_SOURCES),
  objectId: nullable(int(1)),
  consentGiven: bool(),
  assignedManagerId: nullable(int(1)),
});
const statusBody = obj({ status: oneOf(LEAD_STATUSES) });
const assignBody = obj({ managerId: idText() });
const activityBody = obj({ text: str() });

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function checkEmail(email: string | null, field = "email"): void {
  if (email !== null && email !== "" && !EMAIL.test(email.trim())) {
    throw unprocessable(`Поле «${field}»: неверный адрес электронной почты`);
  }
}

const digits = (text: string | null) => (text ?? "").replace(/\D/g, "");

function summary(l: Lead) {
  return {
    id: l.id,
    contactName: l.contactName,
    phone: l.phone,
    email: l.email,
    source: l.source,
    status: l.status,
    assignedManagerId: l.assignedManagerId,
    objectId: l.objectId,
    clientId: l.clientId,
    createdAt: l.createdAt,
  };
}

function detail(app: App, l: Lead) {
  return {
    ...summary(l),
    message: l.message,
    consentGiven: l.consentGiven,
    objectTitle: app.store.data.objects.find((o) => o.id === l.objectId)?.title ?? null,
    activities: l.activities.map((a) => ({
      at: a.at,
      type: a.type,
      ...(a.text === undefined ? {} : { text: a.text }),
      userName: memberName(app, a.userId),
    })),
  };
}

/** The client a new lead belongs to: found by phone or e-mail, else created. */
function clientFor(app: App, name: string, phone: string | null, email: string | null): Client {
  const phoneDigits = digits(phone);
  const found = app.store.data.clients.find(
    (c) => (phoneDigits.length >= 10 && digits(c.phone) === phoneDigits) || (email !== null && c.email?.toLowerCase() === email.toLowerCase()),
  );
  if (found) return found;
  const client: Client = { id: app.store.nextId("client"), name: name.trim(), phone, email, notes: null, createdAt: new Date().toISOString() };
  app.store.data.clients.push(client);
  return client;
}

function log(lead: Lead, type: string, text: string, userId: number): void {
  lead.activities.unshift({ at: new Date().toISOString(), type, text, userId });
}

export const leadRoutes = [
  route({
    method: "GET",
    path: "/api/v1/leads",
    permission: "leads.view",
    query: listQuery,
    handle({ app, query }) {
      const rows = app.store.data.leads
        .filter((l) => (!query.status || l.status === query.status) && (query.manager === undefined || l.assignedManagerId === query.manager))
        .sort((a, b) => b.createdAt.localeCompare(a.createdAt) || b.id - a.id)
        .map(summary);
      return ok(page(rows, query.page, query.pageSize));
    },
  }),
  route({
    method: "POST",
    path: "/api/v1/leads",
    permission: "leads.create",
    body: createBody,
    handle({ app, body, me }) {
      if (body.contactName.trim() === "") throw unprocessable("Поле «contactName»: имя клиента не может быть пустым");
      checkEmail(body.email);
      requireMemberId(app, body.assignedManagerId, "assignedManagerId");
      if (body.objectId !== null) {
        if (!app.store.data.objects.some((o) => o.id === body.objectId)) {
          throw unprocessable(`Поле «objectId»: объект #${body.objectId} не найден`);
        }
      }
      const phone = blankToNull(body.phone);
      const email = blankToNull(body.email);
      const client = clientFor(app, body.contactName, phone, email);
      const lead: Lead = {
        id: app.store.nextId("lead"),
        contactName: body.contactName,
        phone,
        email,
        message: blankToNull(body.message),
        source: body.source,
        status: "New",
        objectId: body.objectId,
        clientId: client.id,
        consentGiven: body.consentGiven,
        assignedManagerId: body.assignedManagerId,
        createdAt: new Date().toISOString(),
        activities: [],
      };
      log(lead, ACTIVITY.created, createdText("Manual"), me.id);
      app.store.data.leads.push(lead);
      app.store.audit({ userId: me.id, action: "create", entityType: "lead", title: lead.contactName, details: null });
      return created(detail(app, lead));
    },
  }),
  route({
    method: "GET",
    path: "/api/v1/leads/:id",
    permission: "leads.view",
    handle: ({ app, params }) => ok(detail(app, app.store.lead(params.id))),
  }),
  route({
    method: "PATCH",
    path: "/api/v1/leads/:id/status",
    permission: "leads.change_status",
    body: statusBody,
    handle({ app, params, body, me }) {
      const lead = app.store.lead(params.id);
      if (lead.status !== body.status) {
        log(lead, ACTIVITY.statusChanged, statusChangeText(lead.status, body.status), me.id);
        lead.status = body.status;
        app.store.audit({ userId: me.id, action: "status", entityType: "lead", title: lead.contactName, details: LEAD_STATUS_LABELS[body.status] });
      }
      return noContent();
    },
  }),
  route({
    method: "PATCH",
    path: "/api/v1/leads/:id/assign",
    permission: "leads.assign",
    body: assignBody,
    handle({ app, params, body, me }) {
      const lead = app.store.lead(params.id);
      requireMemberId(app, body.managerId, "managerId");
      if (lead.assignedManagerId !== body.managerId) {
        lead.assignedManagerId = body.managerId;
        log(lead, ACTIVITY.assigned, assignText(memberName(app, body.managerId)), me.id);
      }
      return noContent();
    },
  }),
  route({
    method: "POST",
    path: "/api/v1/leads/:id/activities",
    permission: "leads.edit",
    body: activityBody,
    handle({ app, params, body, me }) {
      const lead = app.store.lead(params.id);
      if (body.text.trim() === "") throw unprocessable("Поле «text»: комментарий пустой");
      log(lead, ACTIVITY.comment, body.text, me.id);
      return created({ at: lead.activities[0].at });
    },
  }),
];
