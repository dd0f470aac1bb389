// News for the demo user, made through the test controls: a new lead of
// theirs and a task of theirs that comes due soon, as the desktop's
// notifications report them.
import type { App } from "../app.ts";
import type { Lead, Member, Task } from "../domain/types.ts";

export const DEMO_EMAIL = "demo@velmar.ru";

function demoUser(app: App): Member {
  const member = app.store.data.members.find((m) => m.email === DEMO_EMAIL);
  if (!member) throw new Error(`no member ${DEMO_EMAIL}`);
  return member;
}

export function addDemoLead(app: App, contactName: string): Lead {
  const lead: Lead = {
    id: app.store.nextId("lead"),
    contactName,
    phone: null,
    email: null,
    message: null,
    source: "Visitka",
    status: "New",
    objectId: null,
    clientId: null,
    consentGiven: true,
    assignedManagerId: demoUser(app).id,
    createdAt: new Date().toISOString(),
    activities: [],
  };
  app.store.data.leads.push(lead);
  return lead;
}

export function addDueTask(app: App, title: string, inMinutes: number): Task {
  const me = demoUser(app);
  const now = Date.now();
  const task: Task = {
    id: app.store.nextId("task"),
    title,
    description: null,
    priority: "Normal",
    status: "New",
    assignedToUserId: me.id,
    dueAt: new Date(now + inMinutes * 60000).toISOString(),
    relatedObjectId: null,
    createdById: me.id,
    createdAt: new Date(now).toISOString(),
  };
  app.store.data.tasks.push(task);
  return task;
}
