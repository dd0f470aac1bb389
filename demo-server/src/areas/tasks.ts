// Tasks: the list with its filters, creation, editing, assignment, status, deletion.
import type { App } from "../app.ts";
import { TASK_PRIORITIES, TASK_STATUSES } from "../domain/codes.ts";
import { STATUS_WORDS } from "./status-words.ts";
import type { Task } from "../domain/types.ts";
import { unprocessable } from "../http/errors.ts";
import { created, noContent, ok, page } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { int, nullable, obj, oneOf, paging, q, refine, str } from "../http/validate.ts";
import { blankToNull, requireMemberId } from "./people.ts";

const isoMoment = refine(str(), (t) => /^\d{4}-\d{2}-\d{2}T/.test(t) && !Number.isNaN(Date.parse(t)), "ожидалась дата и время ISO 8601");

const listQuery = { status: q.code(TASK_STATUSES), priority: q.code(TASK_PRIORITIES), assignee: q.int(1, 1e9), ...paging };
const createBody = obj({
  title: str(),
  description: nullable(str()),
  priority: oneOf(TASK_PRIORITIES),
  dueAt: nullable(isoMoment),
  assignedToUserId: nullable(int(1)),
  relatedObjectId: nullable(int(1)),
});
const updateBody = obj({
  title: str(),
  description: nullable(str()),
  priority: oneOf(TASK_PRIORITIES),
  dueAt: nullable(isoMoment),
});
const assignBody = obj({ userId: int(1) });
const statusBody = obj({ status: oneOf(TASK_STATUSES) });

function row(t: Task) {
  return {
    id: t.id,
    title: t.title,
    description: t.description,
    priority: t.priority,
    status: t.status,
    assignedToUserId: t.assignedToUserId,
    dueAt: t.dueAt,
    relatedObjectId: t.relatedObjectId,
    createdAt: t.createdAt,
  };
}

function checkTitle(title: string): void {
  if (title.trim() === "") throw unprocessable("Поле «title»: название задачи не может быть пустым");
}

const normalised = (dueAt: string | null) => (dueAt === null ? null : new Date(dueAt).toISOString());

const OPEN: ReadonlySet<Task["status"]> = new Set(["New", "InProgress", "Postponed"]);

/** Open tasks first, each part by due time with no-due last, so a new task without a due time is on the first pages. */
function byDue(a: Task, b: Task): number {
  const open = Number(OPEN.has(b.status)) - Number(OPEN.has(a.status));
  if (open !== 0) return open;
  if (a.dueAt === b.dueAt) return a.id - b.id;
  if (a.dueAt === null) return 1;
  if (b.dueAt === null) return -1;
  return a.dueAt.localeCompare(b.dueAt);
}

function audit(app: App, userId: number, action: "create" | "update" | "status" | "delete", task: Task, details: string | null = null) {
  app.store.audit({ userId, action, entityType: "task", title: task.title, details });
}

export const taskRoutes = [
  route({
    method: "GET",
    path: "/api/v1/tasks",
    permission: "tasks.view",
    query: listQuery,
    handle({ app, query }) {
      const rows = app.store.data.tasks
        .filter(
          (t) =>
            (!query.status || t.status === query.status) &&
            (!query.priority || t.priority === query.priority) &&
            (query.assignee === undefined || t.assignedToUserId === query.assignee),
        )
        .sort(byDue)
        .map(row);
      return ok(page(rows, query.page, query.pageSize));
    },
  }),
  route({
    method: "POST",
    path: "/api/v1/tasks",
    permission: "tasks.create",
    body: createBody,
    handle({ app, body, me }) {
      checkTitle(body.title);
      requireMemberId(app, body.assignedToUserId, "assignedToUserId");
      if (body.relatedObjectId !== null && !app.store.data.objects.some((o) => o.id === body.relatedObjectId)) {
        throw unprocessable(`Поле «relatedObjectId»: объект #${body.relatedObjectId} не найден`);
      }
      const task: Task = {
        id: app.store.nextId("task"),
        title: body.title,
        description: blankToNull(body.description),
        priority: body.priority,
        status: "New",
        assignedToUserId: body.assignedToUserId,
        dueAt: normalised(body.dueAt),
        relatedObjectId: body.relatedObjectId,
        createdById: me.id,
        createdAt: new Date().toISOString(),
      };
      app.store.data.tasks.push(task);
      audit(app, me.id, "create", task);
      return created(row(task));
    },
  }),
  route({
    method: "PUT",
    path: "/api/v1/tasks/:id",
    permission: "tasks.edit",
    body: updateBody,
    handle({ app, params, body, me }) {
      const task = app.store.task(params.id);
      checkTitle(body.title);
      task.title = body.title;
      task.description = blankToNull(body.description);
      task.priority = body.priority;
      task.dueAt = normalised(body.dueAt);
      audit(app, me.id, "update", task);
      return noContent();
    },
  }),
  route({
    method: "PATCH",
    path: "/api/v1/tasks/:id/assign",
    permission: "tasks.assign",
    body: assignBody,
    handle({ app, params, body }) {
      const task = app.store.task(params.id);
      requireMemberId(app, body.userId, "userId");
      task.assignedToUserId = body.userId;
      return noContent();
    },
  }),
  route({
    method: "PATCH",
    path: "/api/v1/tasks/:id/status",
    permission: "tasks.change_status",
    body: statusBody,
    handle({ app, params, body, me }) {
      const task = app.store.task(params.id);
      task.status = body.status;
      audit(app, me.id, "status", task, STATUS_WORDS.task[body.status]);
      return noContent();
    },
  }),
  route({
    method: "DELETE",
    path: "/api/v1/tasks/:id",
    permission: "tasks.delete",
    handle({ app, params, me }) {
      const task = app.store.task(params.id);
      app.store.data.tasks = app.store.data.tasks.filter((t) => t.id !== task.id);
      audit(app, me.id, "delete", task);
      return noContent();
    },
  }),
];
