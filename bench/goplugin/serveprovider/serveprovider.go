// Package serveprovider serves a bench provider as the host expects one: the host's handshake,
// the plug-in set "provider" and tfplugin5 methods that take and give raw frames.
package serveprovider

import (
	"github.com/hashicorp/go-plugin"
	"google.golang.org/grpc"

	"kestovar-bench/rawcodec"
)

// Serve does not return: the process serves until the host shuts it down.
func Serve(provider plugin.Plugin) {
	plugin.Serve(&plugin.ServeConfig{
		HandshakeConfig: plugin.HandshakeConfig{
			ProtocolVersion:  5,
			MagicCookieKey:   "TF_PLUGIN_MAGIC_COOKIE",
			MagicCookieValue: "d602bf8f470bc67ca7faa0386276bbdd4330efaf76d1a219cb4d6991ca9872b2",
		},
		Plugins: plugin.PluginSet{"provider": provider},
		GRPCServer: func(opts []grpc.ServerOption) *grpc.Server {
			return grpc.NewServer(append(opts, grpc.CustomCodec(rawcodec.Codec{}))...)
		},
	})
}
