// Files the webview and the system opener fetch directly over loopback: photos,
// avatars, attachments and call recordings. They carry no bearer token.
import { notFound } from "../http/errors.ts";
import { bytes } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { beepWav } from "../media/wav.ts";

export const fileRoutes = [
  route({
    method: "GET",
    path: "/files/:id/*name",
    public: true,
    handle({ app, params }) {
      const file = app.store.data.files.get(params.id) ?? null;
      if (!file) throw notFound("Файл не найден");
      return bytes(file.data, file.contentType, {
        "Content-Disposition": `inline; filename*=UTF-8''${encodeURIComponent(file.fileName)}`,
      });
    },
  }),
  route({
    // Thumbnails are the pictures themselves: the demo keeps no image library.
    method: "GET",
    path: "/files/:id/thumb/*name",
    public: true,
    handle({ app, params }) {
      const file = app.store.data.files.get(params.id) ?? null;
      if (!file) throw notFound("Файл не найден");
      return bytes(file.data, file.contentType);
    },
  }),
  route({
    method: "GET",
    path: "/media/calls/*file",
    public: true,
    handle({ app, text }) {
      const id = Number(/^([0-9]+)\.wav$/.exec(text.file)?.[1] ?? NaN);
      const call = app.store.data.calls.find((c) => c.id === id && c.hasRecording);
      if (!call) throw notFound("Запись не найдена");
      return bytes(beepWav(Math.min(call.duration ?? 2, 4), call.id), "audio/wav");
    },
  }),
];
