// Sign-in and token refresh.
import { HttpError } from "../http/errors.ts";
import { ok } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { obj, refine, str } from "../http/validate.ts";

const deviceId = refine(str(), (v) => v === "desktop", "ожидалось значение \"desktop\"");
const loginBody = obj({ email: str(), password: str(), deviceId });
const refreshBody = obj({ refreshToken: str(), deviceId });

export const authRoutes = [
  route({
    method: "POST",
    path: "/api/v1/auth/login",
    public: true,
    body: loginBody,
    handle({ app, body }) {
      const member = app.store.data.members.find((m) => m.email.toLowerCase() === body.email.toLowerCase());
      if (!member || member.password !== body.password) throw new HttpError(401, "Неверный email или пароль");
      if (!member.desktopAccess || member.status === "Suspended") {
        throw new HttpError(403, "Нет доступа к приложению. Обратитесь к администратору агентства.");
      }
      if (member.status === "Invited") member.status = "Active";
      member.lastLoginAt = new Date().toISOString();
      app.store.audit({ userId: member.id, action: "login", entityType: null, title: null, details: null });
      return ok({ ...app.sessions.signIn(member.id), tokenType: "Bearer" });
    },
  }),
  route({
    method: "POST",
    path: "/api/v1/auth/refresh",
    public: true,
    body: refreshBody,
    handle({ app, body }) {
      const result = app.sessions.rotate(body.refreshToken);
      if (result.kind === "reused") throw new HttpError(401, "Токен обновления уже использован; сессия отозвана");
      if (result.kind !== "ok") throw new HttpError(401, "Сессия недействительна");
      const member = app.store.data.members.find((m) => m.id === result.memberId);
      if (!member || member.status === "Suspended") {
        app.sessions.revokeMember(result.memberId);
        throw new HttpError(401, "Сессия недействительна");
      }
      return ok({ ...result.pair, tokenType: "Bearer" });
    },
  }),
];
